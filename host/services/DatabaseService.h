// The simulated database service "Olvex.Platform.Service.Database": database "QXTrade" with its key/value
// table "Global", kept in an SQLite file so that the values persist from one run to the next.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Olvex/Interface/Settings.h"
#include "framework/json/Value.h"
#include "host/services/HostService.h"

namespace Olvex::Host {

namespace internal {
class SqliteStore;
}

// One table: a JSON object of key -> value, each value stored with its JSON kind so that an integer, a
// real and a text read back as what was written. GetData reads the stored table afresh. GetWritableData
// hands out a working copy, read when it is first asked for after opening or after a commit; CommitData
// writes only the members that the caller added, changed or removed in it since then, in one
// transaction, so writers that change different keys of the table at the same time keep each other's
// changes. A working copy that is not an object when committed is dropped without writing. One table
// object serves one thread at a time between GetWritableData and CommitData; open a table per use.
class DataTable final : public Interface::DataTableI {
public:
    DataTable(std::shared_ptr<internal::SqliteStore> store, std::wstring database, std::wstring table);
    ~DataTable() override;

    // Null when the store cannot be read.
    void GetData(Json::Value& data) override;
    Json::Value& GetWritableData() override;
    void CommitData() override;
    // False when the last CommitData could not write.
    bool LastCommitSucceeded() const;

private:
    const std::shared_ptr<internal::SqliteStore> store_;
    const std::wstring database_;
    const std::wstring table_;

    mutable std::mutex mutex_;
    bool working_ = false;
    Json::Value base_;  // the table as read for the working copy
    Json::Value data_;  // the working copy
    bool lastCommitSucceeded_ = true;
};

class Database final : public Interface::DatabaseI {
public:
    Database(std::shared_ptr<internal::SqliteStore> store, std::wstring name);
    ~Database() override;

    // "Global" only; empty for any other name.
    void OpenTable(Utility::Handle<Interface::DataTableI>& table, const std::wstring& name,
                   const Json::Value& option) override;

private:
    const std::shared_ptr<internal::SqliteStore> store_;
    const std::wstring name_;
};

// Every operation may run on any thread; the SQLite file is used through one connection under a lock and
// prepared statements with bound parameters only.
class DatabaseService final : public HostService, public Interface::DatabaseServiceI {
public:
    // `filePath` (UTF-8 in wide text) is created when missing, with its folders.
    explicit DatabaseService(const std::wstring& filePath);
    ~DatabaseService() override;

    // False when the file could not be opened or set up; the service then has no database.
    bool IsOpen() const;

    // "QXTrade" only; empty for any other name and when the file is not open.
    void OpenDatabase(Utility::Handle<Interface::DatabaseI>& database, const std::wstring& name,
                      const Json::Value& option) override;

private:
    const std::shared_ptr<internal::SqliteStore> store_;
};

}  // namespace Olvex::Host
