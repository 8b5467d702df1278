// The progress line pinhost shows on a terminal while a conversion runs: points read and written, once the
// command has run for a second, rewritten in place and ended with a line break.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>

namespace pinhost {

class ProgressLine {
public:
    // now answers seconds on a steady clock; the command's second is counted from construction.
    ProgressLine(std::ostream& out, double (*now)());
    ~ProgressLine() { Finish(); }
    // What the host reports: points committed by an import, or points asked for by an export of total.
    void Update(bool exporting, size_t done, size_t total);
    // Ends the line, when one was shown.
    void Finish();

private:
    std::ostream& out_;
    double (*now_)();
    double start_, last_ = -1;
    size_t read_ = 0, written_ = 0, total_ = 0;
    bool reading_ = false, writing_ = false, shown_ = false;
    size_t width_ = 0;  // of the line shown, so a shorter one overwrites it all
};

// Seconds on the steady clock.
double SteadySeconds();

}  // namespace pinhost
