// CPluginXml: the plug-in object base of the GLORIE deliverables, with the one reader of the four dialects and
// the writers of three. A deliverable's CMyPlugin only names its dialect.
#pragma once

#include <string>
#include <vector>

#include <platform/platform.h>
#include <xml/xml_document.h>

#include <data_plugin/plugin.h>

#include "glorie/child_kind.h"

namespace glorie {

// How a dialect turns the text of its vendor's "category" into a host field.
enum class CategoryRule {
    None,          // no category is read
    GroupHex,      // the whole text in hexadecimal is the group
    MarkLastTwo,   // the last two characters in hexadecimal, less one, are the mark
};

// Which media of a "linkfile" a dialect reads.
enum class LinkfileRule {
    None,
    ImageThenMultimedia,
    OptionalMediaElseMultimedia,
    Multimedia,
};

enum class WriterShape {
    None,      // import only
    SonyXyz,
    Kenwood,
    ItsMoNaviPc,
};

struct GlorieDialect {
    const char* pszVendor;     // vendor text of the categories read; nullptr: none
    CategoryRule category;
    LinkfileRule linkfile;
    const char* pszModelPrefix;  // lower-case prefix the root's model must start with; nullptr: not checked
    bool bReadAccess;
    bool bReadHomePage;
    bool bReadAddress;
    WriterShape writer;
    const char* pszHeader;     // the three lines before the points, each ending in CR LF
};

extern const GlorieDialect kSonyXyz;
extern const GlorieDialect kKenwood;
extern const GlorieDialect kItsMoNaviPc;
extern const GlorieDialect kAlpine;

class PendingPoints;
struct WrittenPoint;

class CPluginXml : public data_plugin::CPlugin {
public:
    explicit CPluginXml(const GlorieDialect& dialect);
    ~CPluginXml() override;

    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override;
    BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) override;

    BOOL ReadGlorieFile(LPCSTR pszPath, UINT nOpenFlags);
    BOOL WriteGlorieFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount);

    // Reads the activation conditions of a media element into the point being built.
    virtual void ReadActivateCondition(const CXmlDocument& doc, int media);
    virtual void WriteAccessElement(int nIndex, CXmlDocument* pDoc, BOOL bSetDepth, int nDepth);
    virtual void WriteContactElement(int nIndex, CXmlDocument* pDoc, BOOL bSetDepth, int nDepth);
    virtual void WriteNameElement(int nIndex, CXmlDocument* pDoc, BOOL bSetDepth, int nDepth);

    const GlorieDialect& Dialect() const { return m_dialect; }

private:
    void ReadPoint(const CXmlDocument& doc, int gpoi, bool& bCategoryMatched, bool& bFailed);
    void ReadPoi(const CXmlDocument& doc, int poi);
    void ReadLinkfile(const CXmlDocument& doc, int linkfile);
    void ReadMultimedia(const CXmlDocument& doc, int multimedia);
    void AddText(const CXmlDocument& doc, int record, int op);
    void ReadWrittenPoint(int i, bool bFirst, WrittenPoint& point);
    // The name of point i as the writers write it (untitled when empty), and its reading (none in the its-mo
    // Navi PC files).
    void ReadNameTexts(int i, CString& name, CString& reading);

    const GlorieDialect& m_dialect;
    PendingPoints* m_pPending = nullptr;  // where the reading of a file puts its points' calls

    std::vector<KindedChild> m_children;  // of the elements being read; reused from point to point
    std::string m_text;                    // a decoded or cleaned text being read
};

}  // namespace glorie
