#pragma once
// A tab widget whose page is chosen by another control (a kind list, a tree) shows no tab bar.
class QTabWidget;

namespace tvn::widgets {

// Hides the bar and takes the tab widget out of the Tab chain: it hands its focus to its bar,
// which hidden would hold Tab on the field before it, so the page's fields could not be reached
// from the keyboard.
void hidePageTabs(QTabWidget *pages);

}  // namespace tvn::widgets
