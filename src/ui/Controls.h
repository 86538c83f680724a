// The window's own drawn controls, one header per family under ui/controls/: the control base and
// theme, the buttons, the panels and labels, the check boxes, and the framed standard boxes.
#pragma once

#include "ui/controls/Buttons.h"
#include "ui/controls/CheckBoxes.h"
#include "ui/controls/Control.h"
#include "ui/controls/FramedBoxes.h"
#include "ui/controls/Panels.h"
