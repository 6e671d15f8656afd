// What assistive technologies (screen readers, over AT-SPI) learn of the program's drawn controls:
// buttons (push or toggle, with their state, and pressable), video surfaces (pictures), notices
// (text), drop-downs with their choice, sliders with their value, and links. Names come from the
// controls' owners (accessible names, from the language modules), or else from their own texts.
#pragma once

namespace accessibility {

// Makes the controls known to the toolkit's accessibility; once, before the first window shows
// (more calls do nothing).
void Install();

}  // namespace accessibility
