// The simulated database service "Olvex.Platform.Service.Database": database "QXTrade" with its key/value
// table "Global", kept in an SQLite file so that the values persist from one run to the next.
#pragma once

#include <functional>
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
// real and a text read back as what was written. The store reads the table once, when the file is opened,
// and keeps it in memory. GetData copies the table as last committed. GetWritableData hands out the
// table's own object, to be changed in place, and holds the table for this thread until CommitData:
// writers on other threads wait, and further tables of the same thread share the object. CommitData
// writes only the members added, changed or removed since the table was last committed, in one
// transaction, so the SQL work of a write does not grow with the table. A commit that cannot be written,
// or an object that is no longer an object, is undone in memory and reported through the service's
// error sink. REQUIRES: CommitData on the thread that called GetWritableData.
class DataTable final : public Interface::DataTableI {
public:
    DataTable(std::shared_ptr<internal::SqliteStore> store, std::wstring database, std::wstring table);
    // A table still held is committed.
    ~DataTable() override;

    void GetData(Json::Value& data) override;
    Json::Value& GetWritableData() override;
    void CommitData() override;
    // False when the last CommitData could not write.
    bool LastCommitSucceeded() const;

private:
    const std::shared_ptr<internal::SqliteStore> store_;
    const std::wstring database_;
    const std::wstring table_;

    bool holding_ = false;  // touched only by the thread that holds the table
    Json::Value scratch_;   // handed out when the table cannot be read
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
    // Told of every write that fails, with a text naming the file and the reason.
    using ErrorSink = std::function<void(const std::wstring&)>;

    // `filePath` (UTF-8 in wide text) is created when missing; its folder must exist (":memory:": a
    // database in memory). A file held locked by another connection is waited for `busyTimeoutMs`.
    explicit DatabaseService(const std::wstring& filePath, int busyTimeoutMs = 5000);
    ~DatabaseService() override;

    // False when the file could not be opened, is not a database or stayed locked; OpenError says why.
    bool IsOpen() const;
    std::wstring OpenError() const;

    // Replaces the sink (none at construction: failures are only seen in LastCommitSucceeded).
    void SetErrorSink(ErrorSink sink);

    // "QXTrade" only; empty for any other name and when the file is not open.
    void OpenDatabase(Utility::Handle<Interface::DatabaseI>& database, const std::wstring& name,
                      const Json::Value& option) override;

private:
    const std::shared_ptr<internal::SqliteStore> store_;
};

}  // namespace Olvex::Host
