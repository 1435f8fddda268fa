#include "Module2.h"

#include "platform/Shell.h"

namespace Module2 {

QString MailLink()
{
    return QStringLiteral("mailto:") + ContactAddress + QStringLiteral("?subject=penwick");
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
