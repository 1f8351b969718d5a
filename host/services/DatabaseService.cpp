// The simulated database service over SQLite: one table of (database, table, key) -> (kind, JSON text).
#include "host/services/DatabaseService.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

namespace internal {

// One connection, and every table of the file in memory: `committed` as the file holds it, `live` the
// object that the holder of the table changes in place.
class SqliteStore {
public:
    // A DataTable locks `writer`, edits `live` in place and gives the lock back in CommitData,
    // where the difference from `committed` goes to the file. Readers copy `committed` under
    // mutex_, so they neither wait for a writer to finish editing nor see edits that are not
    // committed. The lock is recursive, so one thread can hold the same table through two
    // DataTable objects; both then edit the same `live`.
    struct TableState {
        std::recursive_mutex writer;  // held from GetWritableData to CommitData
        int holders = 0;              // guarded by writer
        Json::Value live;             // guarded by writer
        Json::Value committed;        // written under writer and mutex_, read under either
    };

    // Does not throw on an SQLite failure: it leaves db_ null and the reason in openError_, so the
    // owner has to ask IsOpen().
    SqliteStore(const std::string& path, int busyTimeoutMs) : path_(path) {
        std::error_code ec;
        const std::filesystem::path file(path);
        // ":memory:" is SQLite's name for a database without a file, and a bare file name has no
        // directory to make. `ec` is not looked at, because a directory that could not be made
        // shows up as a failed open next.
        if (path != ":memory:" && file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ec);
        // FULLMUTEX serializes single calls on the connection; sqlMutex_ is still needed to keep
        // the statements of one transaction together.
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            Fail(L"cannot be opened");
            return;
        }
        // Set before the first statement, so that BEGIN IMMEDIATE waits for another process's lock
        // instead of failing at once.
        sqlite3_busy_timeout(db_, busyTimeoutMs);
        // Taking the write lock at once finds a file that is not a database or that another process
        // keeps locked, before anyone relies on the store.
        if (!Exec("BEGIN IMMEDIATE")) {
            FailOnOpen(busyTimeoutMs);
            return;
        }
        // Runs inside the transaction begun above, and COMMIT releases the write lock. If either
        // fails, FailOnOpen closes the connection, which drops the open transaction.
        if (!Exec("CREATE TABLE IF NOT EXISTS entries ("
                  " db TEXT NOT NULL, tbl TEXT NOT NULL, key TEXT NOT NULL,"
                  " kind INTEGER NOT NULL, value TEXT NOT NULL,"
                  " PRIMARY KEY (db, tbl, key))") ||
            !Exec("COMMIT")) {
            FailOnOpen(busyTimeoutMs);
            return;
        }
    }

    ~SqliteStore() { Close(); }

    bool IsOpen() const { return db_ != nullptr; }
    const std::wstring& OpenError() const { return openError_; }

    void SetSink(std::function<void(const std::wstring&)> sink) {
        std::lock_guard<std::mutex> lock(mutex_);
        sink_ = std::move(sink);
    }

    void Report(const std::wstring& text) {
        // The sink is copied under the lock and called after its release, so it may call back into
        // the store from here.
        std::function<void(const std::wstring&)> sink;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sink = sink_;
        }
        if (sink)
            sink(Utility::Utf8ToWide(path_) + L": " + text);
    }

    // The state of a table, read from the file the first time it is asked for; null when it cannot be
    // read (reported).
    TableState* Table(const std::wstring& database, const std::wstring& table) {
        // Held through the load, so two threads asking for a new table cannot both read it. The
        // returned pointer stays valid for the life of the store, since entries are never erased.
        // A failed load is not remembered, and the next call tries again.
        std::lock_guard<std::mutex> lock(mutex_);
        if (db_ == nullptr)
            return nullptr;
        const auto name = std::make_pair(database, table);
        auto found = tables_.find(name);
        if (found != tables_.end())
            return found->second.get();
        auto state = std::make_unique<TableState>();
        if (!LoadLocked(database, table, state->committed)) {
            ReportLocked(L"cannot read table " + table + L": " + Utility::Utf8ToWide(sqlite3_errmsg(db_)));
            return nullptr;
        }
        state->live = state->committed;
        return tables_.emplace(name, std::move(state)).first->second.get();
    }

    Json::Value Committed(TableState& state) {
        // Returns a copy, because a commit may change the object as soon as the lock is released.
        std::lock_guard<std::mutex> lock(mutex_);
        return state.committed;
    }

    // REQUIRES: state.writer held. Writes what `live` changed against `committed` and takes it into
    // `committed`; on failure puts `live` back and reports why.
    bool Commit(const std::wstring& database, const std::wstring& table, TableState& state) {
        // The walk below needs two objects. If the holder assigned something else, such as an
        // array, the whole table goes back to its committed state.
        if (!state.live.isObject()) {
            state.live = Committed(state);
            Report(L"table " + table + L": the data is no longer an object; the change was undone");
            return false;
        }
        std::vector<std::pair<std::wstring, Json::Value>> changed;
        std::vector<std::wstring> removed;
        const Json::Value& committed = state.committed;  // only writers change it, and we hold the table
        // Both objects keep their members in the same key order, so one walk over the two finds what
        // changed; only a name that is in one of them alone needs a lookup.
        const Json::Value& live = state.live;
        // Example: committed {a:1, b:2, d:4} and live {a:1, c:3, d:5}. Name a is equal, c is
        // unknown to committed and so changed, b is passed over as removed once live stands at d,
        // and d differs. The result is changed {c, d} and removed {b}.
        auto l = live.begin();
        auto c = committed.begin();
        while (l != live.end() || c != committed.end()) {
            // Live is used up, so every name left in committed was removed.
            if (l == live.end()) {
                removed.push_back(c.name());
                ++c;
                continue;
            }
            const wchar_t* liveEnd = nullptr;
            const wchar_t* liveName = l.memberName(&liveEnd);
            if (c != committed.end()) {
                const wchar_t* committedEnd = nullptr;
                const wchar_t* committedName = c.memberName(&committedEnd);
                if (std::equal(liveName, liveEnd, committedName, committedEnd)) {
                    // The type counts as well as the value, because it is stored in the kind
                    // column: going from the integer 1 to the real 1.0 has to be written.
                    if (l->type() != c->type() || !(*l == *c))
                        changed.emplace_back(std::wstring(liveName, liveEnd), *l);
                    ++l;
                    ++c;
                    continue;
                }
                // The live name also exists in committed, so with the shared order it must come
                // later there. The current committed name therefore has no partner in live.
                if (committed.find(liveName, liveEnd) != nullptr) {
                    removed.push_back(c.name());
                    ++c;
                    continue;
                }
            }
            changed.emplace_back(std::wstring(liveName, liveEnd), *l);
            ++l;
        }
        if (changed.empty() && removed.empty())
            return true;
        std::wstring why;
        // The file is written first and `committed` updated after it, so readers see a new value
        // only once it is stored. mutex_ is not held during the write, so readers of loaded tables
        // need not wait for the disk.
        if (Apply(database, table, changed, removed, why)) {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& [name, value] : changed)
                state.committed[name] = std::move(value);
            for (const std::wstring& name : removed)
                state.committed.removeMember(name);
            return true;
        }
        // Undoes key by key: an altered key gets its committed value back, and a key that was new
        // is taken out again.
        for (const auto& [name, value] : changed) {
            const Json::Value* old = committed.find(name.data(), name.data() + name.size());
            if (old != nullptr)
                state.live[name] = *old;
            else
                state.live.removeMember(name);
        }
        // These names were collected from `committed`, which a failed write leaves unchanged, so
        // the lookup finds each of them.
        for (const std::wstring& name : removed)
            state.live[name] = committed[name];
        Report(L"cannot write table " + table + L" (" + std::to_wstring(changed.size() + removed.size()) +
               L" keys): " + why);
        return false;
    }

private:
    // Owns one prepared statement and finalizes it at the end of its scope. A failed prepare
    // leaves a null pointer, so ok() must be asked before binding or stepping.
    class Statement {
    public:
        Statement(sqlite3* db, const char* sql) {
            if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
                statement_ = nullptr;
        }
        ~Statement() { sqlite3_finalize(statement_); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        bool ok() const { return statement_ != nullptr; }
        sqlite3_stmt* get() const { return statement_; }
        bool Bind(int index, const std::wstring& text) {
            const std::string utf8 = Utility::WideToUtf8(text);
            // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because `utf8` is
            // gone when this returns. Parameter indexes start at 1, while the column indexes in
            // Text start at 0.
            return sqlite3_bind_text(statement_, index, utf8.data(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
        }
        std::wstring Text(int column) const {
            // The text is fetched before the byte count, because fetching it may convert the
            // value, and the count must be that of the UTF-8 form.
            const unsigned char* text = sqlite3_column_text(statement_, column);
            const int bytes = sqlite3_column_bytes(statement_, column);
            if (text == nullptr)
                return std::wstring();
            return Utility::Utf8ToWide(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
        }

    private:
        sqlite3_stmt* statement_ = nullptr;
    };

    // One fixed statement, prepared and run like every other.
    bool Exec(const char* sql) {
        Statement statement(db_, sql);
        // Success means SQLITE_DONE on the first step, so a statement that returns rows would
        // count as failed here.
        return statement.ok() && sqlite3_step(statement.get()) == SQLITE_DONE;
    }

    void Fail(const std::wstring& what) {
        // The message has to be built before Close, which gives up the connection that holds it.
        openError_ =
            Utility::Utf8ToWide(path_) + L": " + what +
            (db_ != nullptr ? L" (" + Utility::Utf8ToWide(sqlite3_errmsg(db_)) + L")" : std::wstring());
        Close();
    }

    void FailOnOpen(int busyTimeoutMs) {
        // The mask cuts an extended result code down to its primary one: SQLITE_BUSY_SNAPSHOT is
        // 517, and 517 & 0xff is 5, SQLITE_BUSY.
        switch (sqlite3_errcode(db_) & 0xff) {
            case SQLITE_NOTADB:
                Fail(L"is not a database");
                break;
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                Fail(L"stayed locked by another connection past the busy timeout of " +
                     std::to_wstring(busyTimeoutMs) + L" ms");
                break;
            default:
                Fail(L"cannot be set up");
                break;
        }
    }

    // For callers that already hold mutex_, which Report would try to lock a second time. The sink
    // runs under that lock here, so it must not call back into the store.
    void ReportLocked(const std::wstring& text) {
        if (sink_)
            sink_(Utility::Utf8ToWide(path_) + L": " + text);
    }

    // REQUIRES: mutex_ held. The stored table as an object; false when it cannot be read.
    bool LoadLocked(const std::wstring& database, const std::wstring& table, Json::Value& out) {
        // A table without rows loads as an empty object, not as null, so Commit can walk it and
        // accept the first keys.
        out = Json::Value(Json::objectValue);
        Statement select(db_, "SELECT key, kind, value FROM entries WHERE db = ?1 AND tbl = ?2");
        if (!select.ok() || !select.Bind(1, database) || !select.Bind(2, table))
            return false;
        for (;;) {
            const int step = sqlite3_step(select.get());
            if (step == SQLITE_DONE)
                return true;
            // Anything but a row or the end is a read error; Table then discards the partly filled
            // object.
            if (step != SQLITE_ROW)
                return false;
            out[select.Text(0)] = Decode(sqlite3_column_int(select.get(), 1), select.Text(2));
        }
    }

    // Writes `changed` and deletes `removed` in one transaction; false (nothing written, `why` set) on
    // failure.
    bool Apply(const std::wstring& database, const std::wstring& table,
               const std::vector<std::pair<std::wstring, Json::Value>>& changed,
               const std::vector<std::wstring>& removed, std::wstring& why) {
        // Holders of different tables can commit at the same time, but they share one connection,
        // which can have only one transaction open.
        std::lock_guard<std::mutex> lock(sqlMutex_);
        // Takes the write lock up front, so waiting for another process happens before any row is
        // touched.
        if (!Exec("BEGIN IMMEDIATE")) {
            why = Utility::Utf8ToWide(sqlite3_errmsg(db_));
            return false;
        }
        bool ok = true;
        {
            // The upsert serves new and altered keys alike, so `changed` need not tell them apart.
            // The block around it finalizes the statement before the COMMIT.
            Statement upsert(db_,
                             "INSERT INTO entries (db, tbl, key, kind, value) VALUES (?1, ?2, ?3, ?4, ?5)"
                             " ON CONFLICT (db, tbl, key) DO UPDATE SET kind = excluded.kind,"
                             " value = excluded.value");
            ok = upsert.ok();
            for (std::size_t i = 0; ok && i < changed.size(); ++i) {
                const Json::Value& value = changed[i].second;
                ok = upsert.Bind(1, database) && upsert.Bind(2, table) && upsert.Bind(3, changed[i].first) &&
                     sqlite3_bind_int(upsert.get(), 4, static_cast<int>(value.type())) == SQLITE_OK &&
                     upsert.Bind(5, JsonToFastString(value)) && sqlite3_step(upsert.get()) == SQLITE_DONE;
                // A stepped statement must be reset before the next round can bind new values to
                // it.
                sqlite3_reset(upsert.get());
            }
        }
        if (ok) {
            Statement erase(db_, "DELETE FROM entries WHERE db = ?1 AND tbl = ?2 AND key = ?3");
            ok = erase.ok();
            for (std::size_t i = 0; ok && i < removed.size(); ++i) {
                ok = erase.Bind(1, database) && erase.Bind(2, table) && erase.Bind(3, removed[i]) &&
                     sqlite3_step(erase.get()) == SQLITE_DONE;
                sqlite3_reset(erase.get());
            }
        }
        if (ok && Exec("COMMIT"))
            return true;
        // Read before the ROLLBACK, which would replace the message. The rollback also follows a
        // failed COMMIT, since a transaction left open would make the next BEGIN fail.
        why = Utility::Utf8ToWide(sqlite3_errmsg(db_));
        Exec("ROLLBACK");
        return false;
    }

    // The compact text reads back as the right value except that an integral real comes back as an integer
    // and a large unsigned one as whatever fits; the stored kind puts that right.
    static Json::Value Decode(int kind, const std::wstring& text) {
        Json::Value value = ParseJsonText(text);
        try {
            // A real 5.0 that was parsed as the integer 5 becomes 5.0 again; 5.5 is not integral
            // and passes through as it is.
            if (kind == Json::realValue && value.isIntegral())
                return Json::Value(value.asDouble());
            if (kind == Json::uintValue && value.isUInt64())
                return Json::Value(value.asUInt64());
        } catch (const Json::Exception&) {
        }
        return value;
    }

    void Close() {
        // Setting db_ to null afterwards makes a second call harmless, as when the destructor runs
        // after a failed open.
        if (db_ != nullptr)
            sqlite3_close(db_);
        db_ = nullptr;
    }

    const std::string path_;
    std::wstring openError_;
    sqlite3* db_ = nullptr;
    std::mutex sqlMutex_;  // the connection's statements and transactions
    std::mutex mutex_;     // tables_, sink_ and every table's committed object
    // Held by pointer so that a TableState, whose mutex cannot be moved, keeps its address while
    // the map grows.
    std::map<std::pair<std::wstring, std::wstring>, std::unique_ptr<TableState>> tables_;
    std::function<void(const std::wstring&)> sink_;
};

}  // namespace internal

namespace {

constexpr wchar_t kDatabaseName[] = L"QXTrade";
constexpr wchar_t kTableName[] = L"Global";

}  // namespace

// Shares ownership of the store, so a table still in use keeps the connection open after the
// service and the database object are gone.
DataTable::DataTable(std::shared_ptr<internal::SqliteStore> store, std::wstring database, std::wstring table)
    : store_(std::move(store)), database_(std::move(database)), table_(std::move(table)) {}

// Dropping a table that is being edited commits the edits instead of discarding them. Without this
// the writer lock would stay taken and block other threads for good.
DataTable::~DataTable() {
    if (holding_)
        CommitData();
}

void DataTable::GetData(Json::Value& data) {
    // Gives the committed state, so even this object's own pending edits do not show, and null
    // when the table cannot be read.
    internal::SqliteStore::TableState* state = store_->Table(database_, table_);
    data = state != nullptr ? store_->Committed(*state) : Json::Value();
}

Json::Value& DataTable::GetWritableData() {
    internal::SqliteStore::TableState* state = store_->Table(database_, table_);
    if (state == nullptr) {
        // Nothing to change: a scratch object that no commit writes.
        scratch_ = Json::Value();
        return scratch_;
    }
    // A second call before the commit returns the same object without locking again. The recursive
    // lock needs one unlock for each lock, and CommitData unlocks once.
    if (!holding_) {
        // Waits until any other thread that is editing this table has committed.
        state->writer.lock();
        ++state->holders;
        holding_ = true;
    }
    return state->live;
}

void DataTable::CommitData() {
    if (!holding_) {
        // A scratch object that is no longer null means that the caller wrote data with nowhere to
        // go, which is reported as a failed commit. Otherwise a commit without a hold leaves the
        // last result as it was.
        if (!scratch_.isNull()) {
            scratch_ = Json::Value();
            lastCommitSucceeded_ = false;
        }
        return;
    }
    // Cannot be null here: holding_ is set only after the table was loaded, and loaded tables stay
    // in the store.
    internal::SqliteStore::TableState* state = store_->Table(database_, table_);
    lastCommitSucceeded_ = store_->Commit(database_, table_, *state);
    holding_ = false;
    --state->holders;
    // Comes last, so the next holder finds `live` either stored or put back. It must run on the
    // thread that called GetWritableData, since a mutex belongs to the thread that locked it.
    state->writer.unlock();
}

bool DataTable::LastCommitSucceeded() const {
    return lastCommitSucceeded_;
}

Database::Database(std::shared_ptr<internal::SqliteStore> store, std::wstring name)
    : store_(std::move(store)), name_(std::move(name)) {}

Database::~Database() = default;

void Database::OpenTable(Utility::Handle<Interface::DataTableI>& table, const std::wstring& name,
                         const Json::Value&) {
    // One table name is known; any other gives an empty handle, which the caller has to test for.
    if (name == kTableName) {
        table = Utility::Handle<Interface::DataTableI>(new DataTable(store_, name_, name));
    } else {
        table = Utility::Handle<Interface::DataTableI>();
    }
}

DatabaseService::DatabaseService(const std::wstring& filePath, int busyTimeoutMs)
    : HostService(Interface::kDatabaseServiceId),
      store_(std::make_shared<internal::SqliteStore>(Utility::WideToUtf8(filePath), busyTimeoutMs)) {
    // Loads the table ahead of its first use. No sink is set yet, so a read failure is silent
    // here, but the next access tries again and can report it.
    if (store_->IsOpen())
        store_->Table(kDatabaseName, kTableName);
}

DatabaseService::~DatabaseService() = default;

bool DatabaseService::IsOpen() const {
    return store_->IsOpen();
}

std::wstring DatabaseService::OpenError() const {
    return store_->OpenError();
}

void DatabaseService::SetErrorSink(ErrorSink sink) {
    store_->SetSink(std::move(sink));
}

void DatabaseService::OpenDatabase(Utility::Handle<Interface::DatabaseI>& database, const std::wstring& name,
                                   const Json::Value&) {
    // A store that failed to open hands out no database, so tables opened through this service
    // have a working connection behind them.
    if (name == kDatabaseName && store_->IsOpen()) {
        database = Utility::Handle<Interface::DatabaseI>(new Database(store_, name));
    } else {
        database = Utility::Handle<Interface::DatabaseI>();
    }
}

}  // namespace Olvex::Host
