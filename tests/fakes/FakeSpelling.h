#pragma once

#include "platform/SpellingService.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Stands in for the spelling service and records what is asked of it: each object
// made and released, and every call in its order ("create", "AppShow",
// "Insert(text)", "FileClose(2)", "release"). An object plays a document that gives
// back what went into it with the closing paragraph mark, or `selection` when that
// is set; the members named in `failing` ("create" included) throw. With
// `forwardTo` set, each object passes its calls on to an object of that service.
class FakeSpelling : public platform::SpellingServiceFactory
{
public:
    std::unique_ptr<platform::SpellingService> create() override;

    QStringList calls;
    QSet<QString> failing;
    std::optional<QString> selection;
    platform::SpellingServiceFactory *forwardTo = nullptr;
    int created = 0;
};
