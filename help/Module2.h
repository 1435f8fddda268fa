#pragma once

#include <QString>

namespace platform {
class Shell;
}

// The two link launchers: each hands a link to the desktop and returns at once.
namespace Module2 {

inline const QString ContactAddress = QStringLiteral("mail@penwick.dev");
inline const QString WebsiteAddress = QStringLiteral("https://penwick.dev");

/// "mailto:" with the contact address and the subject "penwick".
QString MailLink();

void OpenWebsite(platform::Shell &shell);
void SendMail(platform::Shell &shell);

} // namespace Module2
