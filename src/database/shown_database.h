// The database that the database window shows, as the jobs of other windows reach it.
// The base class is the null form: no database window, so no database.
#pragma once

namespace zh {

class Database;

class ShownDatabase {
 public:
  virtual ~ShownDatabase() = default;
  // The database shown, or null.
  virtual Database* GetDatabase() { return nullptr; }
};

// A fixed database (or none); for tests and for programs without a database window.
class FixedShownDatabase final : public ShownDatabase {
 public:
  explicit FixedShownDatabase(Database* database = nullptr) : database_(database) {}
  Database* GetDatabase() override { return database_; }
  void Set(Database* database) { database_ = database; }

 private:
  Database* database_;
};

}  // namespace zh
