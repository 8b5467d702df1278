#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>

#include "com_standin/com_standin.h"
#include "ui/win_ui.h"

namespace com_standin {
namespace {

// browsers holds borrowed pointers, added by each Browser's constructor and removed by its
// destructor; userWindows holds one reference each, released by Reset.
struct World {
    Settings settings;
    Log log;
    std::vector<BrowserState*> browsers;  // alive, creation order
    std::vector<IUnknown*> userWindows;   // shell windows the user opened, held until Reset
};

World& world() {
    static World* w = new World;  // objects may still be released at exit
    return *w;
}

// A null BSTR reads as empty text.
std::string Text(BSTR b) { return b ? com::Narrow(b) : std::string(); }

// A name as GetIDsOfNames receives it: a plain NUL-terminated string, no BSTR.
std::string NameText(const OLECHAR* name) {
    // A null name gives empty text.
    size_t n = 0;
    while (name && name[n]) ++n;
    return com::Narrow(name, n);
}

// E_POINTER for a null destination; a failed allocation leaves it null and answers E_OUTOFMEMORY.
HRESULT Out(BSTR* out, const std::string& text) {
    if (!out) return E_POINTER;
    *out = com::AllocBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT Put(VARIANT* out, const ScriptValue& v);

// Reference counting and the IDispatch members nothing here answers by name.
template <class Primary, class... More>
class Object : public Primary, public More..., public com::ObjectCounter {
public:
    virtual ~Object() = default;
    // The count starts at 1: whoever creates an object owns that first reference and must release
    // it, as Make does after QueryInterface.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    // Each derived class lists its interfaces in Find; a null answer becomes E_NOINTERFACE, and
    // any other is AddRef'd for the caller.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = Find(riid);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* p) override {
        if (p) *p = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Nothing answers by name unless a derived class overrides these, so elements, collections and
    // browsers cannot be invoked through IDispatch.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    virtual void* Find(REFIID riid) = 0;
    // IUnknown and IDispatch both come through the first base, so every query for them returns the
    // same pointer.
    void* Base(REFIID riid) {
        if (riid == IID_IUnknown || riid == IID_IDispatch) return static_cast<Primary*>(this);
        return nullptr;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// A script object made by JSON.parse: it knows its JSON source, and no members.
class JsonValue final : public Object<IDispatch> {
public:
    explicit JsonValue(std::string source) : source_(std::move(source)) {}
    const std::string& Source() const { return source_; }

protected:
    // Offers only IUnknown and IDispatch; Take and JsonTextOf recognise it by dynamic_cast, not by
    // an interface.
    void* Find(REFIID riid) override { return Base(riid); }

private:
    std::string source_;
};

// A null destination drops the value and succeeds. An object answer is a new JsonValue whose first
// reference belongs to the VARIANT, and undefined gives VT_EMPTY. A script error leaves VT_EMPTY
// and answers DISP_E_EXCEPTION, which ScriptWindow::Call may follow up with an EXCEPINFO or an I4
// -1.
HRESULT Put(VARIANT* out, const ScriptValue& v) {
    if (!out) return S_OK;
    VariantInit(out);
    switch (v.kind) {
        case ScriptValue::I4: out->vt = VT_I4; out->lVal = v.i4; return S_OK;
        case ScriptValue::R8: out->vt = VT_R8; out->dblVal = v.r8; return S_OK;
        case ScriptValue::Text:
            out->bstrVal = com::AllocBstr(v.text);
            if (!out->bstrVal) return E_OUTOFMEMORY;
            out->vt = VT_BSTR;
            return S_OK;
        case ScriptValue::Object:
            out->pdispVal = new JsonValue(v.text);
            out->vt = VT_DISPATCH;
            return S_OK;
        case ScriptValue::Undefined: return S_OK;
        case ScriptValue::Error: break;
    }
    return DISP_E_EXCEPTION;
}

// What a script variable holds after a write of the VARIANT; false for a type the stand-in does not keep.
bool Take(const VARIANT& v, ScriptValue* out) {
    // VT_I2, VT_BOOL and any object other than a JsonValue are refused, which the caller reports
    // as DISP_E_TYPEMISMATCH; VT_EMPTY makes the variable undefined again.
    switch (v.vt) {
        case VT_EMPTY: *out = ScriptValue::None(); return true;
        case VT_I4: *out = ScriptValue::Int(v.lVal); return true;
        case VT_R8: *out = ScriptValue::Real(v.dblVal); return true;
        case VT_BSTR: *out = ScriptValue::Str(Text(v.bstrVal)); return true;
        case VT_DISPATCH:
            if (auto* json = dynamic_cast<JsonValue*>(v.pdispVal)) {
                *out = ScriptValue::Json(json->Source());
                return true;
            }
            return false;
        default: return false;
    }
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only the outer form is checked: a text starting with { and ending with } is an object whatever
// lies between. Examples: "  [1,2] " gives an object of source "[1,2]", a quoted ab gives the text
// ab, "1e3" gives 1000 as VT_R8, and an empty text or "abc" is an error.
ScriptValue DefaultJsonParse(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    std::string t = text.substr(b, e - b);
    if (t.empty()) return ScriptValue::Fail();
    if ((t.front() == '{' && t.back() == '}') || (t.front() == '[' && t.back() == ']') || t == "true" ||
        t == "false" || t == "null")
        return ScriptValue::Json(t);
    if (t.front() == '"') {
        // Any backslash fails the whole string, and so does an inner quote, so only escape-free
        // strings give text.
        if (t.size() < 2 || t.back() != '"' || t.find('\\') != std::string::npos) return ScriptValue::Fail();
        std::string inner = t.substr(1, t.size() - 2);
        if (inner.find('"') != std::string::npos) return ScriptValue::Fail();
        return ScriptValue::Str(inner);
    }
    double d = 0;
    // from_chars must consume the whole text, so a leading + or trailing text is refused.
    auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return ScriptValue::Fail();
    return ScriptValue::Real(d);
}

// The page's JSON object: parse (one text) answers what the page's jsonParse, or the default, makes of it.
class JsonNamespace final : public Object<IDispatch> {
public:
    explicit JsonNamespace(const ScriptMethod& parse) : parse_(parse) {}
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override {
        // Logs the lookup as "JSON.<name>"; only the exact, case-sensitive name parse, asked for
        // alone, succeeds with id 1.
        if (!names || !ids || count == 0) return E_INVALIDARG;
        std::string name = NameText(names[0]);
        world().log.lookups.push_back({"JSON." + name, false, lcid, 0, riid == IID_NULL});
        ids[0] = name == "parse" ? 1 : DISPID_UNKNOWN;
        return ids[0] == 1 && count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* dp, VARIANT* res,
                                     EXCEPINFO*, UINT*) override {
        // Needs exactly one BSTR argument, and the call is logged as JSON.parse before parsing.
        // Unlike the window's members, a parse error here fills no EXCEPINFO and never leaves I4
        // -1.
        if (res) VariantInit(res);
        if (id != 1) return DISP_E_MEMBERNOTFOUND;
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        if (!dp || dp->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        if (dp->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        ScriptCall call;
        call.name = "JSON.parse";
        call.lcid = lcid;
        call.flags = flags;
        call.argTypes.push_back(VT_BSTR);
        call.args.push_back(Text(dp->rgvarg[0].bstrVal));
        world().log.calls.push_back(call);
        return Put(res, parse_ ? parse_(call.args) : DefaultJsonParse(call.args[0]));
    }

protected:
    void* Find(REFIID riid) override { return Base(riid); }

private:
    ScriptMethod parse_;
};

// Elements ---------------------------------------------------------------------------------------------------

std::string Lower(std::string s) {
    // Lower-cases ASCII letters only; used for tag names and case-blind script names.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

class Element final
    : public Object<IHTMLElement, IHTMLAnchorElement, IHTMLInputElement, IHTMLOptionElement> {
public:
    // Each element holds its own copy of the description and its position in the collection, which
    // labels its logged actions.
    Element(ElementDescription description, size_t index) : description_(std::move(description)), index_(index) {}

    HRESULT STDMETHODCALLTYPE get_tagName(BSTR* p) override { return Out(p, description_.tag); }
    HRESULT STDMETHODCALLTYPE get_title(BSTR* p) override { return Read(p, "title"); }
    HRESULT STDMETHODCALLTYPE click() override { return Act("click", ""); }
    HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR* p) override { return Read(p, "innerHTML"); }
    HRESULT STDMETHODCALLTYPE get_outerHTML(BSTR* p) override { return Read(p, "outerHTML"); }
    HRESULT STDMETHODCALLTYPE get_outerText(BSTR* p) override { return Read(p, "outerText"); }
    HRESULT STDMETHODCALLTYPE get_href(BSTR* p) override { return Read(p, "href"); }
    HRESULT STDMETHODCALLTYPE get_name(BSTR* p) override { return Read(p, "name"); }
    HRESULT STDMETHODCALLTYPE focus() override { return Act("focus", ""); }
    HRESULT STDMETHODCALLTYPE get_type(BSTR* p) override { return Read(p, "type"); }
    // The new value is kept in this element's copy, so this object reads it back, but an element
    // fetched again from the collection starts from the document's description.
    HRESULT STDMETHODCALLTYPE put_value(BSTR v) override {
        description_.attrs["value"] = Text(v);
        return Act("value", Text(v));
    }
    HRESULT STDMETHODCALLTYPE get_value(BSTR* p) override { return Read(p, "value"); }
    HRESULT STDMETHODCALLTYPE select() override { return Act("select", ""); }
    // checked reads back as 1 or 0; the log tells VARIANT_TRUE ("true") from any other non-zero
    // value ("other"), such as 1.
    HRESULT STDMETHODCALLTYPE put_checked(VARIANT_BOOL v) override {
        description_.attrs["checked"] = v ? "1" : "0";
        return Act("checked", v == VARIANT_TRUE ? "true" : (v ? "other" : "false"));
    }
    // Only logged; nothing reads selected back.
    HRESULT STDMETHODCALLTYPE put_selected(VARIANT_BOOL v) override {
        return Act("selected", v == VARIANT_TRUE ? "true" : (v ? "other" : "false"));
    }
    HRESULT STDMETHODCALLTYPE get_text(BSTR* p) override { return Read(p, "text"); }

protected:
    // IHTMLElement is always offered; a plain element stops there, offering only IUnknown and
    // IDispatch besides. Tags compare ignoring ASCII case, so a tag INPUT offers
    // IHTMLInputElement.
    void* Find(REFIID riid) override {
        std::string tag = Lower(description_.tag);
        if (riid == IID_IHTMLElement) return static_cast<IHTMLElement*>(this);
        if (description_.plain) return Base(riid);
        if (riid == IID_IHTMLAnchorElement && (tag == "a" || description_.linkInterface)) return static_cast<IHTMLAnchorElement*>(this);
        if (riid == IID_IHTMLInputElement && tag == "input") return static_cast<IHTMLInputElement*>(this);
        if (riid == IID_IHTMLOptionElement && tag == "option") return static_cast<IHTMLOptionElement*>(this);
        return Base(riid);
    }

private:
    // The failing attribute is matched by exact name and gives a null BSTR with E_FAIL; a missing
    // attribute reads as empty text.
    HRESULT Read(BSTR* p, const char* name) {
        if (description_.failingAttribute && std::strcmp(description_.failingAttribute, name) == 0) {
            if (p) *p = nullptr;
            return E_FAIL;
        }
        return Out(p, Attr(name));
    }
    std::string Attr(const char* name) const {
        auto it = description_.attrs.find(name);
        return it == description_.attrs.end() ? std::string() : it->second;
    }
    // Every action succeeds; it is only logged with the element's position.
    HRESULT Act(const char* what, std::string value) {
        world().log.elementActions.push_back({index_, what, std::move(value)});
        return S_OK;
    }

    ElementDescription description_;
    size_t index_;
};

// Keeps its document (which owns the element list) alive while it lives.
class Collection final : public Object<IHTMLElementCollection> {
public:
    // descriptions_ refers into the owner's page, and the reference taken on the owner keeps that
    // list alive for the collection's whole life.
    Collection(const std::vector<ElementDescription>& descriptions, IUnknown* owner)
        : descriptions_(descriptions), owner_(owner) {
        owner_->AddRef();
    }
    ~Collection() override { owner_->Release(); }

    HRESULT STDMETHODCALLTYPE get_length(LONG* p) override {
        if (!p) return E_POINTER;
        *p = static_cast<LONG>(descriptions_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE item(VARIANT name, VARIANT index, IDispatch** pdisp) override {
        if (!pdisp) return E_POINTER;
        *pdisp = nullptr;
        // A number as the name picks by position; the index then picks among same-named items, which
        // positions do not have.
        world().log.items.emplace_back(name.vt == VT_I4 ? name.lVal : -1, index.vt == VT_I4 ? index.lVal : -1);
        // Only a number as the name is accepted, and the index must be a number or absent, its
        // value never used. Each request is logged before this check, even a refused one, with -1
        // for a part that is not an I4.
        if (name.vt != VT_I4 || (index.vt != VT_I4 && index.vt != VT_EMPTY)) return E_INVALIDARG;
        // A position past either end succeeds with a null element; an unreadable element fails
        // with E_FAIL, and any other comes back as a new Element whose first reference is the
        // caller's.
        if (name.lVal < 0 || static_cast<size_t>(name.lVal) >= descriptions_.size()) return S_OK;
        size_t i = static_cast<size_t>(name.lVal);
        if (descriptions_[i].unreadable) return E_FAIL;
        *pdisp = static_cast<IHTMLElement*>(new Element(descriptions_[i], i));
        return S_OK;
    }

protected:
    void* Find(REFIID riid) override {
        if (riid == IID_IHTMLElementCollection) return static_cast<IHTMLElementCollection*>(this);
        return Base(riid);
    }

private:
    const std::vector<ElementDescription>& descriptions_;
    IUnknown* owner_;
};

// Page script ------------------------------------------------------------------------------------------------

constexpr DISPID kEvalId = 1;
// eval has id 1 and the name at position i has 100 + i, so JSON is 101 and the first page method
// 102; an id of 100 or below, other than 1, names nothing.
constexpr DISPID kFirstMemberId = 100;

class ScriptWindow final : public Object<IDispatchEx, IHTMLWindow2> {
public:
    // Names are listed in enumeration order, eval, JSON, methods then variables, each map in its
    // sorted key order; a name's position fixes its id.
    explicit ScriptWindow(const Page& page) : page_(page) {
        names_.push_back("eval");
        names_.push_back("JSON");
        for (const auto& m : page_.methods) names_.push_back(m.first);
        for (const auto& p : page_.properties) names_.push_back(p.first);
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override {
        // Matches ignoring ASCII case and logs every lookup with whether the interface id was
        // IID_NULL; asking for more than one name fails after ids[0] is filled, as named arguments
        // are not supported.
        if (!names || !ids || count == 0) return E_INVALIDARG;
        std::string name = NameText(names[0]);
        world().log.lookups.push_back({name, false, lcid, 0, riid == IID_NULL});
        for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        ids[0] = Lookup(name, false);
        if (ids[0] == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
        return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* dp, VARIANT* res,
                                     EXCEPINFO* ei, UINT*) override {
        return Call(id, lcid, flags, dp, res, ei, false, false);
    }
    HRESULT STDMETHODCALLTYPE GetDispID(BSTR name, DWORD grfdex, DISPID* pid) override {
        // Logged before the lookup. No name is created without fdexNameEnsure, and an empty name
        // never is; a created variable goes only into this window's copy of the page.
        if (!pid) return E_POINTER;
        std::string n = Text(name);
        world().log.lookups.push_back({n, true, 0, grfdex, false});
        *pid = Lookup(n, (grfdex & fdexNameCaseSensitive) != 0);
        if (*pid == DISPID_UNKNOWN && (grfdex & fdexNameEnsure) && !n.empty()) {
            // A new page variable, undefined until it is set.
            names_.push_back(n);
            page_.properties[n] = ScriptValue::None();
            *pid = Id(names_.size() - 1);
        }
        return *pid == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT STDMETHODCALLTYPE InvokeEx(DISPID id, LCID lcid, WORD flags, DISPPARAMS* dp, VARIANT* res,
                                       EXCEPINFO* ei, IServiceProvider* sp) override {
        return Call(id, lcid, flags, dp, res, ei, true, sp != nullptr);
    }
    // Nothing is ever deleted.
    HRESULT STDMETHODCALLTYPE DeleteMemberByName(BSTR, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE DeleteMemberByDispID(DISPID) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetMemberProperties(DISPID, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMemberName(DISPID id, BSTR* name) override {
        // Ids not handed out, such as 100, answer DISP_E_UNKNOWNNAME.
        if (!name) return E_POINTER;
        *name = nullptr;
        size_t i = Index(id);
        return i < names_.size() ? Out(name, names_[i]) : DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE GetNextDispID(DWORD, DISPID id, DISPID* next) override {
        // Walks the names in order: from DISPID_STARTENUM the first id is eval's 1, then 101, 102
        // and so on; past the last name it answers S_FALSE with DISPID_UNKNOWN.
        if (!next) return E_POINTER;
        size_t i = id == DISPID_STARTENUM ? 0 : Index(id) + 1;
        *next = i < names_.size() ? Id(i) : DISPID_UNKNOWN;
        return i < names_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetNameSpaceParent(IUnknown** p) override {
        if (p) *p = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE execScript(BSTR code, BSTR language, VARIANT* ret) override {
        // Logged with its language first. The code succeeds only when it is a key of the page's
        // eval table with a non-error answer; that answer is not returned and ret stays VT_EMPTY.
        std::string c = Text(code);
        world().log.execScripts.emplace_back(c, Text(language));
        if (ret) VariantInit(ret);
        auto it = page_.eval.find(c);
        if (it == page_.eval.end() || it->second.kind == ScriptValue::Error) return DISP_E_EXCEPTION;
        return S_OK;  // a statement run for its effect answers nothing
    }

protected:
    void* Find(REFIID riid) override {
        // IDispatchEx is withheld when the page says so, leaving the plain IDispatch; IHTMLWindow2
        // is always offered.
        if (riid == IID_IDispatchEx) return page_.dispatchEx ? static_cast<IDispatchEx*>(this) : nullptr;
        if (riid == IID_IHTMLWindow2) return static_cast<IHTMLWindow2*>(this);
        return Base(riid);
    }

private:
    static DISPID Id(size_t i) { return i == 0 ? kEvalId : kFirstMemberId + static_cast<DISPID>(i); }
    static size_t Index(DISPID id) {
        if (id == kEvalId) return 0;
        return id > kFirstMemberId ? static_cast<size_t>(id - kFirstMemberId) : static_cast<size_t>(-1);
    }
    // Names match exactly when asked to, else ignoring the case of ASCII letters.
    DISPID Lookup(const std::string& name, bool caseSensitive) const {
        // The first matching position wins.
        for (size_t i = 0; i < names_.size(); ++i) {
            bool same = caseSensitive ? names_[i] == name : Lower(names_[i]) == Lower(name);
            if (same) return Id(i);
        }
        return DISPID_UNKNOWN;
    }

    // Shared by Invoke and InvokeEx. An id naming nothing fails unlogged; every other call is
    // logged before its checks, with argument types in rgvarg order and argument texts in
    // parameter order, a non-BSTR argument logged as empty text. The name and flags then choose a
    // write, the JSON object, a variable read or a method call.
    HRESULT Call(DISPID id, LCID lcid, WORD flags, DISPPARAMS* dp, VARIANT* res, EXCEPINFO* ei, bool ex, bool sp) {
        if (res) VariantInit(res);
        size_t i = Index(id);
        if (i >= names_.size()) return DISP_E_MEMBERNOTFOUND;
        ScriptCall call;
        call.name = names_[i];
        call.ex = ex;
        call.lcid = lcid;
        call.flags = flags;
        call.excepInfo = ei != nullptr;
        call.serviceProvider = sp;
        UINT n = dp ? dp->cArgs : 0;
        call.namedArgs = dp ? dp->cNamedArgs : 0;
        for (UINT k = 0; k < n; ++k) call.argTypes.push_back(dp->rgvarg[k].vt);
        for (UINT k = n; k-- > 0;)  // the last in rgvarg is the first parameter
            call.args.push_back(dp->rgvarg[k].vt == VT_BSTR ? Text(dp->rgvarg[k].bstrVal) : std::string());
        world().log.calls.push_back(call);

        ScriptValue answer;
        auto prop = page_.properties.find(call.name);
        // A put reaches page variables only, not eval, JSON or methods, and needs exactly one
        // argument named DISPID_PROPERTYPUT; the value lands in this window's page copy and in
        // Log::writes.
        if (flags & DISPATCH_PROPERTYPUT) {
            if (prop == page_.properties.end()) return DISP_E_MEMBERNOTFOUND;
            // n can be 1 only when dp is given, so these checks read dp only then.
            if (n != 1 || dp->cNamedArgs != 1 || dp->rgdispidNamedArgs == nullptr ||
                dp->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                return DISP_E_PARAMNOTFOUND;
            ScriptValue value;
            if (!Take(dp->rgvarg[0], &value)) return DISP_E_TYPEMISMATCH;
            prop->second = value;
            world().log.writes.push_back({call.name, value, ex});
            return S_OK;
        }
        // Each read of JSON makes a new namespace object carrying the page's parse function; with
        // no place for the result none is made.
        if (call.name == "JSON") {
            if (!(flags & DISPATCH_PROPERTYGET) || n != 0) return DISP_E_MEMBERNOTFOUND;
            if (res) {
                res->vt = VT_DISPATCH;
                res->pdispVal = new JsonNamespace(page_.jsonParse);
            }
            return S_OK;
        }
        // A variable can only be read, with no arguments; an undefined one answers VT_EMPTY.
        if (prop != page_.properties.end()) {
            if (!(flags & DISPATCH_PROPERTYGET) || n != 0) return DISP_E_MEMBERNOTFOUND;
            answer = prop->second;
        } else {
            // Methods take text arguments only. eval needs exactly one and answers the table entry
            // for that exact text, a script error when there is none; other methods get all their
            // texts.
            if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
            for (UINT k = 0; k < n; ++k)
                if (dp->rgvarg[k].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
            if (i == 0) {
                if (n != 1) return DISP_E_BADPARAMCOUNT;
                auto it = page_.eval.find(call.args[0]);
                answer = it == page_.eval.end() ? ScriptValue::Fail() : it->second;
            } else {
                answer = page_.methods.at(call.name)(call.args);
            }
        }
        // A failed answer, a script error or a failed allocation, becomes I4 -1 when the page asks
        // for that; only a script error also fills a given EXCEPINFO, whose strings then belong to
        // the caller.
        HRESULT hr = Put(res, answer);
        if (FAILED(hr) && page_.failureLeavesResult && res) {
            VariantClear(res);
            res->vt = VT_I4;
            res->lVal = -1;
        }
        if (hr == DISP_E_EXCEPTION && ei) {
            std::memset(ei, 0, sizeof *ei);
            ei->bstrSource = com::AllocBstr("JScript");
            ei->bstrDescription = com::AllocBstr("script error");
            ei->scode = E_FAIL;
        }
        return hr;
    }

    // The window's own copy of the page: variable writes and created variables stay here.
    Page page_;
    std::vector<std::string> names_;
};

class Document final : public Object<IHTMLDocument2> {
public:
    explicit Document(const Page& page) : page_(page) {
        // The script window, when the page has one, is made once and lives as long as the
        // document, so get_Script and get_parentWindow hand out the same object.
        if (page_.script) script_ = new ScriptWindow(page_);
    }
    ~Document() override {
        if (script_) script_->Release();
    }

    // Handed out through its IDispatchEx base, which is also an IDispatch, even when the page
    // withholds IDispatchEx from QueryInterface.
    HRESULT STDMETHODCALLTYPE get_Script(IDispatch** p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        if (!script_) return E_FAIL;
        *p = static_cast<IDispatchEx*>(script_);
        script_->AddRef();
        return S_OK;
    }
    // A fresh collection on each call over this document's element list, holding a reference to
    // this document.
    HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection** p) override {
        if (!p) return E_POINTER;
        *p = new Collection(page_.elements, static_cast<IHTMLDocument2*>(this));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_title(BSTR* p) override { return Out(p, page_.title); }
    HRESULT STDMETHODCALLTYPE get_parentWindow(IHTMLWindow2** p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        if (!script_) return E_FAIL;
        *p = static_cast<IHTMLWindow2*>(script_);
        script_->AddRef();
        return S_OK;
    }

protected:
    void* Find(REFIID riid) override {
        // Without html the document still answers IUnknown and IDispatch, but not IHTMLDocument2.
        if (riid == IID_IHTMLDocument2) return page_.html ? static_cast<IHTMLDocument2*>(this) : nullptr;
        return Base(riid);
    }

private:
    Page page_;
    ScriptWindow* script_ = nullptr;
};

// The browser ------------------------------------------------------------------------------------------------

class Browser final : public Object<IWebBrowser2>, public BrowserState {
public:
    // Without a window text of its own the frame window shows the page title.
    Browser(const Page& page, const std::string* windowText)
        : page_(page), ownText_(windowText != nullptr), windowText_(windowText ? *windowText : std::string()) {
        // The ready state is taken from the settings once, here, while busy, type and full name
        // are read from the settings on every call. The frame window is made before the document,
        // and the browser joins the live list and the creation count.
        const Settings& s = world().settings;
        readyState_ = s.readyState;
        frame_ = NewFrame();
        document_ = new Document(page_);
        world().browsers.push_back(this);
        ++world().log.browsersCreated;
    }
    ~Browser() override {
        // Leaves the live list, releases its document and closes the frame if it is still open.
        auto& b = world().browsers;
        b.erase(std::remove(b.begin(), b.end(), static_cast<BrowserState*>(this)), b.end());
        document_->Release();
        if (IsWindow(frame_)) DestroyWindow(frame_);
    }

    // BrowserState.
    HWND Frame() const override { return frame_; }
    // Afterwards Alive is false and every IWebBrowser2 member of this class answers
    // RPC_E_DISCONNECTED.
    void CloseByUser() override { DestroyWindow(frame_); }
    void LoseWindow() override {
        // The flag is set before the window goes, so the object keeps answering.
        answersWithoutWindow_ = true;
        DestroyWindow(frame_);
    }
    void SetReadyStateAtRead(int read, READYSTATE state) override {
        // Counts from the reads made so far: after four reads, SetReadyStateAtRead(2,
        // READYSTATE_COMPLETE) makes the sixth read the first to answer complete. A second call
        // replaces a change still pending.
        pendingAt_ = readyStateReads_ + read;
        pendingState_ = state;
    }
    // Counts only reads made while the browser was alive and with a place for the answer.
    int ReadyStateReads() const override { return readyStateReads_; }
    bool Visible() const override { return visible_; }
    bool QuitCalled() const override { return quit_; }
    std::string Url() const override { return url_; }
    void SetReadyState(READYSTATE state) override { readyState_ = state; }
    int Commands(const std::string& name) const override {
        auto it = commands_.find(name);
        return it == commands_.end() ? 0 : it->second;
    }

    // IWebBrowser2.
    HRESULT STDMETHODCALLTYPE GoBack() override { return Command("GoBack"); }
    HRESULT STDMETHODCALLTYPE GoForward() override { return Command("GoForward"); }
    HRESULT STDMETHODCALLTYPE Refresh() override { return Command("Refresh"); }
    HRESULT STDMETHODCALLTYPE Stop() override { return Command("Stop"); }
    HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* post,
                                       VARIANT* headers) override {
        // Logged after the alive check. Each optional argument's type is logged and its value only
        // for the expected type; post data must be a byte SAFEARRAY, copied for the length of its
        // first dimension.
        if (!Alive()) return RPC_E_DISCONNECTED;
        Navigation n;
        n.url = Text(url);
        n.frame = frame_;
        if (flags) {
            n.flagsType = flags->vt;
            if (flags->vt == VT_I4) n.flags = flags->lVal;
        }
        if (target) {
            n.targetType = target->vt;
            if (target->vt == VT_BSTR) n.target = Text(target->bstrVal);
        }
        if (headers) {
            n.headersType = headers->vt;
            if (headers->vt == VT_BSTR) n.headers = Text(headers->bstrVal);
        }
        if (post) {
            n.postType = post->vt;
            if (post->vt == (VT_ARRAY | VT_UI1) && post->parray) {
                void* data = nullptr;
                if (SUCCEEDED(SafeArrayAccessData(post->parray, &data))) {
                    auto* b = static_cast<BYTE*>(data);
                    n.post.assign(b, b + post->parray->rgsabound[0].cElements);
                    SafeArrayUnaccessData(post->parray);
                }
            }
        }
        world().log.navigations.push_back(n);
        const Settings& s = world().settings;
        auto it = s.pages.find(n.url);
        // The page is chosen by exact URL, falling back to the settings' default page; a new
        // document replaces the old one, so variables written through the old page's script window
        // are not carried over.
        page_ = it == s.pages.end() ? s.page : it->second;
        url_ = n.url;
        Document* old = document_;
        document_ = new Document(page_);
        old->Release();
        // With newWindowOnNavigate the old frame is destroyed and a new one made, so the
        // Navigation logged above holds the old handle; otherwise the title follows the page
        // unless the browser has its own window text. The ready state is left as it was.
        if (s.newWindowOnNavigate) {
            DestroyWindow(frame_);
            frame_ = NewFrame();
        } else if (!ownText_) {
            SetWindowTextA(frame_, page_.title.c_str());
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        if (!Alive()) return RPC_E_DISCONNECTED;
        *p = static_cast<IHTMLDocument2*>(document_);
        document_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Type(BSTR* p) override { return Prop(p, world().settings.type); }
    HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* p) override { return Prop(p, page_.title); }
    HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* p) override { return Prop(p, url_); }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* p) override {
        if (!p) return E_POINTER;
        if (!Alive()) return RPC_E_DISCONNECTED;
        *p = world().settings.busy ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Quit() override {
        // The object lives on until released; once its window is destroyed the other calls answer
        // RPC_E_DISCONNECTED unless LoseWindow was used before.
        if (!Alive()) return RPC_E_DISCONNECTED;
        quit_ = true;
        ++world().log.quits;
        DestroyWindow(frame_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* p) override {
        if (!p) return E_POINTER;
        if (!Alive()) return RPC_E_DISCONNECTED;
        *p = reinterpret_cast<SHANDLE_PTR>(frame_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR* p) override { return Prop(p, world().settings.fullName); }
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL v) override {
        if (!Alive()) return RPC_E_DISCONNECTED;
        // Only the flag changes; the frame window's own visibility is untouched.
        visible_ = v != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* p) override {
        if (!p) return E_POINTER;
        if (!Alive()) return RPC_E_DISCONNECTED;
        // The read count advances first, so a change set for read k shows on that read itself.
        if (++readyStateReads_ == pendingAt_) readyState_ = pendingState_;
        *p = readyState_;
        return S_OK;
    }

protected:
    void* Find(REFIID riid) override {
        if (riid == IID_IWebBrowser2) return static_cast<IWebBrowser2*>(this);
        return Base(riid);
    }

private:
    // A browser whose window is gone (closed by the user, or quit) has left its process.
    bool Alive() const { return answersWithoutWindow_ || IsWindow(frame_) != FALSE; }
    HWND NewFrame() {
        // The window text is the browser's own, given by OpenShellWindow, else the current page
        // title.
        const std::string& text = ownText_ ? windowText_ : page_.title;
        return CreateWindowExA(0, "IEFrame", text.c_str(), WS_OVERLAPPED | WS_CAPTION, 0, 0, 800, 600, nullptr,
                               nullptr, nullptr, nullptr);
    }
    HRESULT Prop(BSTR* p, const std::string& value) {
        if (!p) return E_POINTER;
        *p = nullptr;
        if (!Alive()) return RPC_E_DISCONNECTED;
        return Out(p, value);
    }
    // Counts each command made while alive, by name, for Commands.
    HRESULT Command(const std::string& name) {
        if (!Alive()) return RPC_E_DISCONNECTED;
        ++commands_[name];
        return S_OK;
    }

    Page page_;
    bool ownText_;
    std::string windowText_;
    std::string url_;
    HWND frame_ = nullptr;
    Document* document_ = nullptr;
    READYSTATE readyState_ = READYSTATE_COMPLETE;
    bool visible_ = false;
    bool quit_ = false;
    bool answersWithoutWindow_ = false;
    int readyStateReads_ = 0;
    // -1 never equals a read count, so no change is pending until SetReadyStateAtRead.
    int pendingAt_ = -1;
    READYSTATE pendingState_ = READYSTATE_COMPLETE;
    std::map<std::string, int> commands_;
};

// Shell windows ----------------------------------------------------------------------------------------------

class NonBrowser final : public Object<IDispatch> {
protected:
    // Answers IUnknown and IDispatch only, so asking it for IWebBrowser2 is refused.
    void* Find(REFIID riid) override { return Base(riid); }
};

class ShellWindows final : public Object<IShellWindows> {
public:
    HRESULT STDMETHODCALLTYPE get_Count(LONG* p) override {
        // Only windows from OpenShellWindow and OpenShellNonBrowser are listed, not browsers made
        // through the class factory.
        if (!p) return E_POINTER;
        *p = static_cast<LONG>(world().userWindows.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(VARIANT index, IDispatch** folder) override {
        // Needs an I4 index; one out of range answers S_FALSE with no window. A browser is handed
        // out through its IWebBrowser2 base as its IDispatch, with a new reference for the caller.
        if (!folder) return E_POINTER;
        *folder = nullptr;
        if (index.vt != VT_I4) return E_INVALIDARG;
        auto& w = world().userWindows;
        if (index.lVal < 0 || static_cast<size_t>(index.lVal) >= w.size()) return S_FALSE;
        return w[static_cast<size_t>(index.lVal)]->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(folder));
    }

protected:
    void* Find(REFIID riid) override {
        if (riid == IID_IShellWindows) return static_cast<IShellWindows*>(this);
        return Base(riid);
    }
};

// XML HTTP request -------------------------------------------------------------------------------------------

class XmlHttp final : public Object<IXMLHTTPRequest> {
public:
    HRESULT STDMETHODCALLTYPE open(BSTR method, BSTR url, VARIANT async, VARIANT user, VARIANT password) override {
        // Each open starts a new log entry, even on the same object, and later header and send
        // calls write to that entry; its index is kept because the log may grow with other
        // requests. Only a true VT_BOOL counts as asynchronous, and user and password texts are
        // kept only from BSTRs.
        HttpCall c;
        c.method = Text(method);
        c.url = Text(url);
        c.asyncType = async.vt;
        c.async = async.vt == VT_BOOL && async.boolVal != VARIANT_FALSE;
        c.userType = user.vt;
        c.passwordType = password.vt;
        if (user.vt == VT_BSTR) c.user = Text(user.bstrVal);
        if (password.vt == VT_BSTR) c.password = Text(password.bstrVal);
        world().log.http.push_back(c);
        call_ = world().log.http.size() - 1;
        opened_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE setRequestHeader(BSTR header, BSTR value) override {
        if (!opened_) return E_FAIL;
        world().log.http[call_].headers.emplace_back(Text(header), Text(value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE send(VARIANT body) override {
        if (!opened_) return E_FAIL;
        // The answer is looked up by exact URL when sending, from the settings of that moment and
        // whatever the async flag; a URL not listed answers 404 with empty text. A transport
        // failure fails here and keeps failing the status and text reads.
        HttpCall& c = world().log.http[call_];
        c.bodyType = body.vt;
        c.sent = true;
        auto it = world().settings.http.find(c.url);
        answer_ = it == world().settings.http.end() ? HttpAnswer{404, "", false} : it->second;
        sent_ = true;
        return answer_.transportFailure ? E_FAIL : S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_status(LONG* p) override {
        if (!p) return E_POINTER;
        // The status can be read only after a send.
        if (!sent_ || answer_.transportFailure) return E_FAIL;
        *p = answer_.status;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_responseText(BSTR* p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        if (!sent_ || answer_.transportFailure || answer_.textUnreadable) return E_FAIL;
        return Out(p, answer_.text);
    }

protected:
    void* Find(REFIID riid) override {
        if (riid == IID_IXMLHTTPRequest) return static_cast<IXMLHTTPRequest*>(this);
        return Base(riid);
    }

private:
    size_t call_ = 0;
    bool opened_ = false, sent_ = false;
    HttpAnswer answer_;
};

// Gives the caller its own reference through QueryInterface and drops the creation one, so an
// object whose interface is refused is destroyed.
template <class T>
HRESULT Make(T* object, REFIID riid, void** ppv) {
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

}  // namespace

void Install() {
    // Each browser creation builds a new Browser from the settings' default page as it is at that
    // moment, its window showing the page title; such browsers are not listed by the shell window
    // list.
    com::RegisterClass("InternetExplorer.Application", CLSID_InternetExplorer, CLSCTX_LOCAL_SERVER,
                       [](REFIID riid, void** ppv) { return Make(new Browser(world().settings.page, nullptr), riid, ppv); });
    com::RegisterClass("", CLSID_ShellWindows, CLSCTX_LOCAL_SERVER,
                       [](REFIID riid, void** ppv) { return Make(new ShellWindows, riid, ppv); });
    com::RegisterClass("Microsoft.XMLHTTP", CLSID_XMLHTTPRequest, CLSCTX_INPROC_SERVER,
                       [](REFIID riid, void** ppv) { return Make(new XmlHttp, riid, ppv); });
}

void Reset() {
    // Releasing the held shell windows destroys the browsers nobody else holds, which also takes
    // them out of LiveBrowsers; settings and log are then replaced by defaults.
    com::ResetClassTable();
    std::vector<IUnknown*> held;
    held.swap(world().userWindows);
    for (IUnknown* p : held) p->Release();
    world().settings = Settings();
    world().log = Log();
}

Settings& Config() { return world().settings; }
Log& Calls() { return world().log; }

std::vector<BrowserState*> LiveBrowsers() { return world().browsers; }

BrowserState* LastBrowser() { return world().browsers.empty() ? nullptr : world().browsers.back(); }

BrowserState* OpenShellWindow(const Page& page, const std::string& windowText) {
    // The Browser's creation reference is the one kept in userWindows, so the returned state lasts
    // at least until Reset.
    auto* b = new Browser(page, &windowText);
    world().userWindows.push_back(static_cast<IWebBrowser2*>(b));
    return b;
}

void OpenShellNonBrowser() { world().userWindows.push_back(new NonBrowser); }

bool JsonTextOf(IDispatch* object, std::string* source) {
    // Recognises a JsonValue by dynamic_cast; source may be null when only the answer is wanted.
    auto* json = dynamic_cast<JsonValue*>(object);
    if (!json) return false;
    if (source) *source = json->Source();
    return true;
}

BrowserState* StateOf(IUnknown* browser) {
    // Any other object offering IWebBrowser2 gives null. The reference from QueryInterface is
    // released before returning, so the state pointer is borrowed and stays valid while the
    // caller's own reference does.
    if (!browser) return nullptr;
    IWebBrowser2* wb = nullptr;
    if (FAILED(browser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&wb)))) return nullptr;
    auto* b = dynamic_cast<Browser*>(wb);
    wb->Release();
    return b;
}

}  // namespace com_standin
