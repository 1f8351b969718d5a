// The simulated database service over SQLite: one table of (database, table, key) -> (kind, JSON text).
#include "host/services/DatabaseService.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

namespace internal {

// One connection, used under the store's lock.
class SqliteStore {
public:
    explicit SqliteStore(const std::string& path) {
        std::error_code ec;
        const std::filesystem::path file(path);
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ec);
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            Close();
            return;
        }
        sqlite3_busy_timeout(db_, 5000);
        if (sqlite3_exec(db_,
                         "CREATE TABLE IF NOT EXISTS entries ("
                         " db TEXT NOT NULL, tbl TEXT NOT NULL, key TEXT NOT NULL,"
                         " kind INTEGER NOT NULL, value TEXT NOT NULL,"
                         " PRIMARY KEY (db, tbl, key))",
                         nullptr, nullptr, nullptr) != SQLITE_OK) {
            Close();
        }
    }

    ~SqliteStore() { Close(); }

    bool IsOpen() const { return db_ != nullptr; }

    // The stored table as an object; false when it cannot be read.
    bool Load(const std::wstring& database, const std::wstring& table, Json::Value& out) {
        out = Json::Value(Json::objectValue);
        std::lock_guard<std::mutex> lock(mutex_);
        if (db_ == nullptr)
            return false;
        Statement select(db_, "SELECT key, kind, value FROM entries WHERE db = ?1 AND tbl = ?2");
        if (!select.ok() || !select.Bind(1, database) || !select.Bind(2, table))
            return false;
        for (;;) {
            const int step = sqlite3_step(select.get());
            if (step == SQLITE_DONE)
                return true;
            if (step != SQLITE_ROW)
                return false;
            out[select.Text(0)] = Decode(sqlite3_column_int(select.get(), 1), select.Text(2));
        }
    }

    // Writes `changed` and deletes `removed` in one transaction; false (nothing written) on failure.
    bool Apply(const std::wstring& database, const std::wstring& table,
               const std::vector<std::pair<std::wstring, Json::Value>>& changed,
               const std::vector<std::wstring>& removed) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (db_ == nullptr)
            return false;
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        bool ok = true;
        {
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
        if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

private:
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
            return sqlite3_bind_text(statement_, index, utf8.data(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
        }
        std::wstring Text(int column) const {
            const unsigned char* text = sqlite3_column_text(statement_, column);
            const int bytes = sqlite3_column_bytes(statement_, column);
            if (text == nullptr)
                return std::wstring();
            return Utility::Utf8ToWide(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
        }

    private:
        sqlite3_stmt* statement_ = nullptr;
    };

    // The compact text reads back as the right value except that an integral real comes back as an integer
    // and a large unsigned one as whatever fits; the stored kind puts that right.
    static Json::Value Decode(int kind, const std::wstring& text) {
        Json::Value value = ParseJsonText(text);
        try {
            if (kind == Json::realValue && value.isIntegral())
                return Json::Value(value.asDouble());
            if (kind == Json::uintValue && value.isUInt64())
                return Json::Value(value.asUInt64());
        } catch (const Json::Exception&) {
        }
        return value;
    }

    void Close() {
        if (db_ != nullptr)
            sqlite3_close(db_);
        db_ = nullptr;
    }

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace internal

namespace {

constexpr wchar_t kDatabaseName[] = L"QXTrade";
constexpr wchar_t kTableName[] = L"Global";

bool SameStoredValue(const Json::Value& a, const Json::Value& b) {
    return a.type() == b.type() && a == b;
}

}  // namespace

DataTable::DataTable(std::shared_ptr<internal::SqliteStore> store, std::wstring database, std::wstring table)
    : store_(std::move(store)), database_(std::move(database)), table_(std::move(table)) {}

DataTable::~DataTable() = default;

void DataTable::GetData(Json::Value& data) {
    if (!store_->Load(database_, table_, data))
        data = Json::Value();
}

Json::Value& DataTable::GetWritableData() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!working_) {
        // A failed read leaves both empty: the commit then writes only what the caller set.
        store_->Load(database_, table_, base_);
        data_ = base_;
        working_ = true;
    }
    return data_;
}

void DataTable::CommitData() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!working_)
        return;
    working_ = false;
    Json::Value base = std::move(base_);
    Json::Value data = std::move(data_);
    base_ = Json::Value();
    data_ = Json::Value();
    if (!data.isObject()) {
        lastCommitSucceeded_ = false;
        return;
    }
    std::vector<std::pair<std::wstring, Json::Value>> changed;
    std::vector<std::wstring> removed;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::wstring name = it.name();
        const Json::Value* old =
            base.isObject() ? base.find(name.data(), name.data() + name.size()) : nullptr;
        if (old == nullptr || !SameStoredValue(*old, *it))
            changed.emplace_back(name, *it);
    }
    if (base.isObject()) {
        for (auto it = base.begin(); it != base.end(); ++it) {
            const std::wstring name = it.name();
            if (!data.isMember(name))
                removed.push_back(name);
        }
    }
    lastCommitSucceeded_ =
        (changed.empty() && removed.empty()) || store_->Apply(database_, table_, changed, removed);
}

bool DataTable::LastCommitSucceeded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastCommitSucceeded_;
}

Database::Database(std::shared_ptr<internal::SqliteStore> store, std::wstring name)
    : store_(std::move(store)), name_(std::move(name)) {}

Database::~Database() = default;

void Database::OpenTable(Utility::Handle<Interface::DataTableI>& table, const std::wstring& name,
                         const Json::Value&) {
    if (name == kTableName) {
        table = Utility::Handle<Interface::DataTableI>(new DataTable(store_, name_, name));
    } else {
        table = Utility::Handle<Interface::DataTableI>();
    }
}

DatabaseService::DatabaseService(const std::wstring& filePath)
    : HostService(Interface::kDatabaseServiceId),
      store_(std::make_shared<internal::SqliteStore>(Utility::WideToUtf8(filePath))) {}

DatabaseService::~DatabaseService() = default;

bool DatabaseService::IsOpen() const {
    return store_->IsOpen();
}

void DatabaseService::OpenDatabase(Utility::Handle<Interface::DatabaseI>& database, const std::wstring& name,
                                   const Json::Value&) {
    if (name == kDatabaseName && store_->IsOpen()) {
        database = Utility::Handle<Interface::DatabaseI>(new Database(store_, name));
    } else {
        database = Utility::Handle<Interface::DatabaseI>();
    }
}

}  // namespace Olvex::Host
