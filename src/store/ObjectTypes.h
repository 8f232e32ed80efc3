// The object types a definition names with "OBJECTTYPE=": the reader keeps
// the objects of these types, and the page objects are built by them.
#pragma once

namespace qv {

enum TObjectType : int {
    kObjTypeArticle = 2,
    kObjTypePushButton = 3,
    kObjTypePicture = 4,
    kObjTypeRectangle = 5,
    kObjTypeCircle = 6,
    kObjTypeLine = 7,
    kObjTypeText = 8,
    kObjTypeEntryField = 9,
    kObjTypeListBox = 10,
    kObjTypeComboBox = 11,
    kObjTypeCheckBox = 12,
    kObjTypeRadioButton = 13,
    kObjTypeWebBrowser = 14,
    kObjTypeTimer = 15,
    kObjTypeTrackBar = 16,
    kObjTypeRoundRect = 17,
    kObjTypeMediaPlayer = 18,
    kObjTypeAnimator = 19,
    kObjTypeGroup = 20,
    kObjTypeContainer = 21,
    kObjTypeFlash = 22,
    kObjTypePolygon = 23,
    kObjTypeLinkedArticle = 24,
    kObjTypeFirst = kObjTypeArticle,
    kObjTypeLast = kObjTypeLinkedArticle,
};

} // namespace qv
