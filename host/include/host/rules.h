// The stand-in host's own rules behind the text services and device codecs of its function table.
// The plug-ins leave these rules to the host; these are this host's choices. All texts are CP932.
#pragma once
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace pinlore::host::rules {

// Prefecture named at the start of an address (after blanks, full-width blanks and a "〒" postal code),
// as one of the 47 full names ("東京都", "北海道", "大阪府" …); empty when there is none.
std::string PrefectureFromAddress(std::string_view address);

// Region of a prefecture's full name: 北海道, 東北, 関東, 中部, 近畿, 中国, 四国, 九州 (Okinawa counts to 九州);
// empty for any other text.
std::string AreaFromPrefecture(std::string_view prefecture);
// The same two answers as views of the host's own table, which lasts: an import asks them of every point.
std::string_view PrefectureIn(std::string_view address);
std::string_view AreaOf(std::string_view prefecture);

// Shortens text in place to at most count characters (a double-byte character counts as one) or bytes;
// never splits a double-byte character; a count of 0 or less empties the text.
void LimitChars(char* text, int count);
void LimitBytes(char* text, int count);

// The host's length of a text: characters, a double-byte character counting as one.
int TextLength(const char* text);

// Reading as this host keeps it: hiragana and half-width katakana become full-width katakana (a half-width
// voiced or semi-voiced mark joins the kana before it); everything else passes unchanged.
std::string ConvertReading(std::string_view reading);

// A telephone number: ASCII digits with "-", "(", ")" or blanks between them, beginning with a digit, "+" or
// "(" and ending with a digit, 3 to 15 digits in all.
bool IsValidTelNumber(const char* text);

// Device codecs. Direction: 2 bytes little-endian, bits 0-8 the angle in whole degrees 0-359,
// bit 15 the direction condition.
int DecodeDirection(const BYTE* field);
void EncodeDirection(BYTE* field, int direction_on, double degrees);
// Sound: a NUL-padded file name "SND%02d.WAV" (sound 1-99) in a 32-byte field; sound 0 or a name that is
// not of that form reads as 0 (no sound); only size bytes of the field are read.
int DecodeSound(const char* field, int size);
void EncodeSound(char* field, int sound);
// 3D mark: 2 bytes little-endian, the mark number 1-65534; 0xFFFF (or 0) for no 3D mark.
int DecodeMark3D(const BYTE* field);
void EncodeMark3D(BYTE* field, int mark3d);
// 3D-mark angle: one byte (never more: the next byte belongs to another field), the index into the angle list
// 0-223; bytes 0xE0 and above read as 0, so the DAT writer's 0xE0 for "no 3D mark" and the V04 writer's 0xFF
// both mean no rotation; an angle outside 0-223 is written as 0xE0.
int DecodeMark3DAngle(const BYTE* field);
void EncodeMark3DAngle(BYTE* field, int angle);

}  // namespace pinlore::host::rules
