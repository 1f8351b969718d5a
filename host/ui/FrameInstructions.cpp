// The frame's own instructions: the layout state of its content windows, full screen and the login dialog.
#include "host/ui/FrameInstructions.h"

#include <climits>
#include <optional>

#include "framework/json/Json.h"

namespace Olvex::Host {

namespace {

// Keeps a model of the frame's layout and changes it by named instructions with JSON parameters.
// ExecuteInstruct records each call and hands it to Apply, which reads the parameters through the
// small parsers below and updates the per-type window entries. The parsers return nothing for
// malformed input, and Apply turns that into a refusal. State and IsShown read the result, and
// Records and TakeRecords read the log, all under the same mutex. This table only feeds
// GetInstructList; Apply compares against its own literals, so a new instruction has to be added
// in both places.
const wchar_t* const kInstructs[] = {L"QXTIShowLogin",   L"HideFrameCW",      L"ShowFrameCW",
                                     L"FullScreen",      L"ShowHideFrameCWs", L"SetFixHeight",
                                     L"MaximizeFrameCW", L"PopupFrameCW"};

// The member's text; nothing when it is missing or not a string.
std::optional<std::wstring> Text(const Json::Value& param, const wchar_t* name) {
    // The object test comes first, so a null or an array such as [1] is refused before any member
    // is looked up.
    if (!param.isObject() || !param.isMember(name) || !param[name].isString())
        return std::nullopt;
    return param[name].asString();
}

// A window type: a non-empty text.
std::optional<std::wstring> Type(const Json::Value& param, const wchar_t* name) {
    std::optional<std::wstring> text = Text(param, name);
    if (!text || text->empty())
        return std::nullopt;
    return text;
}

// Types separated by commas, none empty. An absent member is an empty list; a member of another kind or
// with an empty type is nothing.
std::optional<std::vector<std::wstring>> TypeList(const Json::Value& param, const wchar_t* name) {
    if (!param.isObject() || !param.isMember(name))
        return std::vector<std::wstring>();
    std::optional<std::wstring> text = Text(param, name);
    if (!text || text->empty())
        return std::nullopt;
    std::vector<std::wstring> types;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text->find(L',', start);
        std::wstring type =
            text->substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        // Catches doubled, leading and trailing commas alike. "A,,B" yields "A" and then an empty
        // piece; for "A," the start equals the text's length, where substr still gives an empty
        // string instead of throwing.
        if (type.empty())
            return std::nullopt;
        types.push_back(std::move(type));
        if (comma == std::wstring::npos)
            return types;
        start = comma + 1;
    }
}

// A decimal text (an optional minus, then digits) within the int range.
std::optional<int> Decimal(const Json::Value& param, const wchar_t* name) {
    std::optional<std::wstring> text = Text(param, name);
    // Eleven characters hold the longest int text, "-2147483648", and keep the sum below far from
    // overflowing a long long. "99999999999" passes this test with its eleven digits and is
    // refused by the range test at the end.
    if (!text || text->empty() || text->size() > 11)
        return std::nullopt;
    std::size_t i = (*text)[0] == L'-' ? 1 : 0;
    // A lone minus has no digits.
    if (i == text->size())
        return std::nullopt;
    long long value = 0;
    for (; i < text->size(); ++i) {
        const wchar_t c = (*text)[i];
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    if ((*text)[0] == L'-')
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

FrameInstructions::FrameInstructions() = default;

FrameInstructions::~FrameInstructions() = default;

std::shared_ptr<std::vector<Utility::OptionMap>> FrameInstructions::GetInstructList() {
    auto list = std::make_shared<std::vector<Utility::OptionMap>>();
    for (const wchar_t* instruct : kInstructs)
        list->push_back({{L"Instruct", instruct}, {L"Name", instruct}, {L"Description", instruct}});
    return list;
}

void FrameInstructions::ExecuteInstruct(Json::Value& result, const std::wstring& instruct,
                                        const Json::Value& param, const Json::Value&) {
    bool done;
    {
        // One lock covers the log entry and the change, so the order of the records is the order
        // in which the layout changed, even with several threads calling.
        Port::MutexLock lock(mutex_);
        // Logged before Apply decides, so refused and unknown instructions are kept too.
        records_.push_back({instruct, param});
        done = Apply(instruct, param);
    }
    result = Json::Value(Json::objectValue);
    result[L"Done"] = done;
}

// Each branch checks all the parameters it needs before it touches windows_. That order matters
// because operator[] adds a missing entry: a refusal after it would leave a new window in State.
bool FrameInstructions::Apply(const std::wstring& instruct, const Json::Value& param) {
    if (instruct == L"QXTIShowLogin") {
        ++loginDialogs_;
        return true;
    }
    if (instruct == L"FullScreen") {
        fullScreen_ = true;
        return true;
    }
    if (instruct == L"ShowFrameCW" || instruct == L"HideFrameCW") {
        std::optional<std::wstring> type = Type(param, L"FrameCW");
        if (!type)
            return false;
        // Hiding a type not named before also creates its entry, with shown false.
        windows_[*type].shown = instruct == L"ShowFrameCW";
        return true;
    }
    if (instruct == L"ShowHideFrameCWs") {
        std::optional<std::vector<std::wstring>> show = TypeList(param, L"ShowCWs");
        std::optional<std::vector<std::wstring>> hide = TypeList(param, L"HideCWs");
        // TypeList gives an empty list for an absent member, so {} arrives here as two empty lists
        // and is refused.
        if (!show || !hide || (show->empty() && hide->empty()))
            return false;
        for (const std::wstring& type : *show)
            windows_[type].shown = true;
        // Runs after the show pass, so a type in both lists ends hidden: showing "A,B" and hiding
        // "B" leaves only A shown.
        for (const std::wstring& type : *hide)
            windows_[type].shown = false;
        return true;
    }
    if (instruct == L"SetFixHeight") {
        std::optional<std::vector<std::wstring>> types = TypeList(param, L"ShowCWs");
        std::optional<int> height = Decimal(param, L"FixHeight");
        if (!types || types->empty() || !height || *height < 0)
            return false;
        // The text is rebuilt from the parsed number, so "0120" is stored as "120"; zero stores
        // the empty text that stands for no fixed height.
        for (const std::wstring& type : *types)
            windows_[type].fixHeight = *height == 0 ? std::wstring() : std::to_wstring(*height);
        return true;
    }
    if (instruct == L"MaximizeFrameCW") {
        std::optional<std::vector<std::wstring>> types = TypeList(param, L"ShowCWs");
        // An empty list means ShowCWs is absent, and only then is FrameCW tried. A malformed
        // ShowCWs is nothing rather than empty, so it is refused even beside a valid FrameCW.
        if (types && types->empty()) {
            std::optional<std::wstring> type = Type(param, L"FrameCW");
            if (type)
                types->push_back(*type);
        }
        if (!types || types->empty())
            return false;
        for (const std::wstring& type : *types)
            windows_[type].maximized = true;
        return true;
    }
    if (instruct == L"PopupFrameCW") {
        std::optional<std::wstring> type = Type(param, L"FrameCW");
        std::optional<int> left = Decimal(param, L"Left");
        std::optional<int> top = Decimal(param, L"Top");
        std::optional<int> width = Decimal(param, L"Width");
        std::optional<int> height = Decimal(param, L"Height");
        // Left and Top may be negative; only the sizes must be positive.
        if (!type || !left || !top || !width || !height || *width <= 0 || *height <= 0)
            return false;
        Window& window = windows_[*type];
        window.shown = true;
        window.popup = true;
        window.left = *left;
        window.top = *top;
        window.width = *width;
        window.height = *height;
        return true;
    }
    return false;
}

std::vector<FrameInstructions::Record> FrameInstructions::Records() const {
    Port::MutexLock lock(mutex_);
    return records_;
}

std::vector<FrameInstructions::Record> FrameInstructions::TakeRecords() {
    Port::MutexLock lock(mutex_);
    // The log is never shortened, so taken_ stays a valid index into it. After two records have
    // been taken it is 2, and a third instruction makes the next call return just the element at
    // index 2.
    std::vector<Record> taken(records_.begin() + static_cast<std::ptrdiff_t>(taken_), records_.end());
    taken_ = records_.size();
    return taken;
}

Json::Value FrameInstructions::State() const {
    Port::MutexLock lock(mutex_);
    Json::Value state(Json::objectValue);
    state[L"FullScreen"] = fullScreen_;
    state[L"LoginDialogs"] = loginDialogs_;
    Json::Value windows(Json::objectValue);
    for (const auto& [type, window] : windows_) {
        Json::Value entry(Json::objectValue);
        entry[L"Shown"] = window.shown;
        entry[L"Maximized"] = window.maximized;
        entry[L"FixHeight"] = window.fixHeight.empty() ? Json::Value() : Json::Value(window.fixHeight);
        // Stays a JSON null unless the window has been popped up.
        Json::Value popup;
        if (window.popup) {
            popup = Json::Value(Json::objectValue);
            popup[L"Left"] = window.left;
            popup[L"Top"] = window.top;
            popup[L"Width"] = window.width;
            popup[L"Height"] = window.height;
        }
        entry[L"Popup"] = popup;
        windows[type] = entry;
    }
    state[L"Windows"] = windows;
    return state;
}

bool FrameInstructions::IsShown(const std::wstring& type) const {
    Port::MutexLock lock(mutex_);
    // Uses find, because a query must not add an entry for an unknown type.
    auto it = windows_.find(type);
    return it != windows_.end() && it->second.shown;
}

}  // namespace Olvex::Host
