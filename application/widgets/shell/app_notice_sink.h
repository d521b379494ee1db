#pragma once
// The notice sink state code asks through (core/shell/app_notices.h): toasts and the confirm
// dialog of this folder. The shell screens feature installs it when it registers.
namespace vantrel {

void installAppNoticeSink();

}  // namespace vantrel
