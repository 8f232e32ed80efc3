// What the media commands ask of the main window: its texts, and the page
// area videos are placed on. Kept apart from the back-end, which the runtime
// opens only when media first play.
#pragma once

#include "media/MediaCommands.h"
#include "store/Definition.h"

#include <QPointer>
#include <QWidget>

namespace qv {

class TQtMediaHost : public IMediaHost {
public:
    explicit TQtMediaHost(const TPublicationModel& model) : Model(model) {}

    // The widget videos are placed on; none: they have nowhere to show.
    void SetVideoArea(QWidget* area) { VideoArea = area; }

    std::string LanguageText(int code) override { return Model.LanguageTextOrEmpty(code); }
    void* VideoOwner() override { return VideoArea.data(); }
    TMciRect PageArea() override {
        if (!VideoArea)
            return {};
        return {0, 0, VideoArea->width(), VideoArea->height()};
    }

private:
    const TPublicationModel& Model;
    QPointer<QWidget> VideoArea;
};

} // namespace qv
