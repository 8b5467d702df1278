// The text of one point of a GLORIE file, written line by line: the writers know the fixed shape of a point,
// so each line is written where it belongs instead of being placed by editing a document.
#pragma once

#include <cstddef>

#include <platform/platform.h>

#include "glorie/plugin_xml.h"

namespace glorie {

// What a writer puts in the file for one point, read from the host and made ready by the text rules. Only
// the fields its dialect writes are set.
struct WrittenPoint {
    bool format = false;  // Kenwood: the format element goes before the point (the first point)
    char time[96] = {};   // Sony XYZ: the point's time text
    CString lat, lon;     // number texts
    CString memo;         // Sony XYZ, its-mo: the note; empty for none
    CString name;         // markup full-width; never empty
    CString reading;      // markup full-width; empty for none (its-mo: always)
    CString tel;          // empty for none
    CString home;         // its-mo: empty for none
    CString access;       // its-mo: empty for none
    CString hours;        // its-mo: empty for none
    CString address, zip; // Sony XYZ, its-mo: markup full-width; both empty for no address
    int group = 0;        // Sony XYZ: at least 0
    int mark = 0;         // Sony XYZ: the device's mark number; Kenwood: the host's, at least 0
    int sound = 0;        // at least 0
    int direction = 0;    // Kenwood
    CString angle;        // Kenwood with a sound and a direction: a number text, never empty
    int radius = 0;       // Sony XYZ with a sound: the activation radius
};

// printf's "%d", "%0<width>d", "%0<width>X" and "%0<width>x" of one number, written at out with a NUL after
// it; answers the place of the NUL. A writer formats a few numbers a point, and the format parser cost more
// than the rest of it.
char* PutNumber(char* out, long long value, int width = 0, int base = 10, bool upper = false);

// The bytes PutPointText may write for the point, at most.
size_t PointTextRoom(const WrittenPoint& point);

// Writes the point's lines at out, as the dialect writes them, each indented by its depth and ending in
// CR LF; values and attribute values escaped as the document's editing escapes them. out has the point's
// room; answers the end of the text.
char* PutPointText(WriterShape shape, const WrittenPoint& point, char* out);

}  // namespace glorie
