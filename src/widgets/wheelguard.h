#pragma once
// Combo and spin boxes inside a scrolling form take the wheel only while they have the focus (a
// click or Tab gives it): rolling the wheel over the form scrolls the form instead of changing
// the value under the pointer.
class QWidget;

namespace tvn::widgets {

// Applies the rule to every combo and spin box under `root` (made so far).
void wheelOnlyWhenFocused(QWidget *root);

}  // namespace tvn::widgets
