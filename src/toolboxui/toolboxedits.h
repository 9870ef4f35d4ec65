#pragma once
// The toolbox window's hand edits of the event list: boundary points and the steps they make,
// manual events, marking, the filter query, reset and deletion. Each sends its change to the
// document controller and has the window's views follow.
#include <cstdint>

namespace tvn::toolboxui {

class RaridovuVuzuRed;

class ToolboxEdits {
public:
    explicit ToolboxEdits(RaridovuVuzuRed &window) : w(window) {}

    // ---- boundary points and manual steps ----
    void addBoundaryPoint(std::int64_t index);
    void stepsFromPoints();

    // ---- manual events ----
    // Enters or leaves the manual mode as its action says.
    void toggleManualMode();
    void addManualEvent();

    // ---- curation ----
    void askFilter();
    void markSelected();
    void unmarkCurrent();
    void unmarkAll();
    void deleteCurrent();
    void resetCurrent();
    void resetAll();
    void deleteAll();

private:
    RaridovuVuzuRed &w;
};

}  // namespace tvn::toolboxui
