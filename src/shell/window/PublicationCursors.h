// The cursor table of a publication: built-in shapes unless its definition
// names cursor files.
#pragma once

#include <QCursor>
#include <optional>
#include <string>

namespace qv {

class TEmbeddedStore;
struct TPublicationSettings;

struct TPublicationCursors {
    QCursor App{Qt::ArrowCursor};
    QCursor Hotspot{Qt::PointingHandCursor};
    QCursor Drag{Qt::OpenHandCursor};
    QCursor Busy{Qt::BusyCursor};
};

// The four cursors the settings name; a key without a file, or a file that
// cannot be read as a cursor, leaves the built-in shape.
TPublicationCursors LoadPublicationCursors(TEmbeddedStore& store,
                                           const TPublicationSettings& settings);

// One cursor file (".cur" or ".ani") of the publication; none when it is
// missing or is no cursor.
std::optional<QCursor> LoadCursorFile(TEmbeddedStore& store, const std::string& name);

} // namespace qv
