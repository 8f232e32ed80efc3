// Builds page objects from the definition model.
#pragma once

#include "store/Definition.h"

#include <QPoint>
#include <string>
#include <vector>

class QWidget;

namespace qv {

class TObjectContext;
class TQuarvelObj;

// The object of a TObjectType with its defaults; null for other codes.
TQuarvelObj* CreateObject(int type, TObjectContext* context, QWidget* parent);

// Creates `objects` on `parent` in definition order (later ones above
// earlier ones) with their keys applied, members of groups and containers
// inside them. `origin` is added to the positions of top-level objects (the
// page area's corner); members use their positions as they are.
void BuildObjects(const std::vector<TDefObject>& objects, QWidget* parent, TObjectContext* context,
                  QPoint origin);

// Object names are identifiers (letters, digits and "_", no digit first),
// unique without case among the objects of one parent, since commands find
// objects by them. The message for the first name that breaks this, in
// definition order; empty when all are sound. A publication with such a
// name does not start.
std::string CheckObjectNames(const TPublicationModel& model);

} // namespace qv
