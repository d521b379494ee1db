#pragma once
// The yard-label editor's texts and the founder's assistant switch, in both languages.
#include <string>

namespace vantrel {

enum class KittenLabelText {
  title, cancel, addLabel, zoneName, zoneNameHint, points, undo, save, reshapeHint, emptyFounder, emptyViewer,
  fitAll, zoomHome, house, pointsSafeLabel, editShape, renameZone, deleteLabel, needThreePoints, enterZoneName,
  couldNotSave, couldNotSaveShape, couldNotRename, deleteTitle, deleteMessage,
  founderSection, weeklyPro, weeklyProOn, weeklyProOff,
};

std::string kittenLabelText(KittenLabelText key, bool hungarian);
std::string kittenLabelText(KittenLabelText key);

}  // namespace vantrel
