/*
 * Passes the website address, or a mail link built on each call, to the shell to open.
 */
#include "Module2.h"

#include "platform/Shell.h"

using namespace Qt::StringLiterals;

namespace Module2 {

QString MailLink()
{
    return u"mailto:"_s + ContactAddress + u"?subject=penwick"_s;
}

void OpenWebsite(platform::Shell &shell)
{
    shell.open(WebsiteAddress);
}

void SendMail(platform::Shell &shell)
{
    shell.open(MailLink());
}

} // namespace Module2
