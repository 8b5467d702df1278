/*
 * Draws one progress line that Update rewrites in place with a carriage return, timing itself
 * through the clock passed in. Finish, which the destructor also runs, ends the line with a break
 * only if something was drawn. Import and export counts are kept apart, so once both are reported
 * the line shows both.
 */
#include "progress.h"

#include <ctime>
#include <ostream>

namespace pinhost {

double SteadySeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

ProgressLine::ProgressLine(std::ostream& out, double (*now)()) : out_(out), now_(now), start_(now()) {}

void ProgressLine::Update(bool exporting, size_t done, size_t total) {
    if (exporting) {
        writing_ = true;
        written_ = done;
        total_ = total;
    } else {
        reading_ = true;
        read_ = done;
    }
    const double t = now_();
    const bool last = exporting && done == total;
    // Quiet for the first second; then at most ten lines a second, and the finished export always.
    if (t - start_ < 1.0 || (!last && last_ >= 0 && t - last_ < 0.1)) return;
    last_ = t;
    std::string line;
    if (reading_) line = "read " + std::to_string(read_) + " points";
    if (writing_) line += (line.empty() ? "wrote " : ", wrote ") + std::to_string(written_) + " of " + std::to_string(total_);
    const size_t width = line.size();
    // A carriage return only moves the cursor back, so a line shorter than the last is padded with
    // spaces to cover the old text.
    if (width < width_) line.append(width_ - width, ' ');
    width_ = width;
    out_ << '\r' << line << std::flush;
    shown_ = true;
}

void ProgressLine::Finish() {
    if (shown_) out_ << '\n' << std::flush;
    shown_ = false;
}

}  // namespace pinhost
