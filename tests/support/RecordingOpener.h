#pragma once
#include "messaging/LinkPolicy.h"

#include <QStringList>
#include <QUrl>

namespace kestrava::test {

// A desktop that opens every link it is given and remembers which.
class tRecordingOpener final : public tLinkOpener {
public:
    bool OpenUrl(const QUrl& url) override
    {
        opened << url.toString();
        return true;
    }
    QStringList opened;
};

}  // namespace kestrava::test
