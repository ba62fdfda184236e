// The database module through the kernel's entries: over SQLite, or over the
// connection that DB_TEST_CONNECTION names, when what it tests holds for all.
#include "qor/db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel_environment.hpp"
#include "qor/qor.h"
#include "texts.hpp"

namespace {

using Texts = std::vector<std::string>;

// Releases what a variable holds.
struct Held {
    QOR_OBJECT *object = nullptr;
    Held() = default;
    Held(const Held &) = delete;
    ~Held() { OBJ_remove_object(&object); }
};

std::string shown(QOR_OBJECT *object) {
    if (!object) return "nil";
    const std::string type = OBJ_get_type_name_C(object);
    if (type == "blob" && OBJ_object_value_is_defined(object)) {
        QOR_BLOB *blob;
        BTYP_read_blob_ref(object, &blob);
        return "blob " + text_by([blob](STRNG *s) { BLOB_TO_HEXSTRING(blob, s); });
    }
    return type + " " + text_by([object](STRNG *s) { OBJ_to_string(object, s); });
}

class Db : public testing::Test {
  protected:
    void SetUp() override {
        const char *given = std::getenv("DB_TEST_CONNECTION");
        connection = given ? given : "sqlite::memory:";
        is_sqlite = !given;
        MAP_CREATE_NONAME(&map);
        DB_is_silent(1);
        if (is_sqlite) return;
        for (const char *table : {"people", "v", "notes"}) run(std::string("DROP TABLE IF EXISTS ") + table);
    }
    void TearDown() override {
        DB_is_connected(text(connection), DB_DISCONNECT);
        MAP_REMOVE(&map);
        DB_is_silent(0);
    }

    QOR_CURSOR open(const std::string &statement, QOR_OBJECT *parameters = nullptr) {
        request = {text(connection), parameters, 0, 0};
        QOR_CURSOR cursor = 99;
        DB_open_cursor(&cursor, text(statement), &request);
        return cursor;
    }
    // The rows changed; -1 when it failed.
    int64_t run(const std::string &statement, QOR_OBJECT *parameters = nullptr) {
        QOR_CURSOR cursor = open(statement, parameters);
        DB_close_cursor(&cursor);
        return request.status ? request.affected : -1;
    }
    // The values of each row, with their types.
    Texts rows(const std::string &statement, QOR_OBJECT *parameters = nullptr) {
        Texts result;
        QOR_CURSOR cursor = open(statement, parameters);
        if (!cursor) return {"failed: " + reason()};
        int32_t status;
        for (DB_fetch_row(cursor, map, &status); status > 0; DB_fetch_row(cursor, map, &status)) {
            std::string row;
            for (const std::string &name : list(DB_INFO_COLUMN_NAMES, std::to_string(cursor))) {
                Held value;
                DB_fetch_value(text(name), cursor, &value.object);
                row += (row.empty() ? "" : ", ") + shown(value.object);
            }
            result.push_back(row);
        }
        if (status < 0) result.push_back("failed: " + reason());
        DB_close_cursor(&cursor);
        return result;
    }
    std::string info(int32_t what) {
        Held result;
        int32_t status;
        DB_get_info(text(connection), what, text(""), &result.object, &status);
        return shown(result.object);
    }
    std::string reason() { return info(DB_INFO_ERROR).substr(7); }
    Texts list(int32_t what, const std::string &name) {
        Held result, element;
        int32_t status;
        DB_get_info(text(connection), what, text(name), &result.object, &status);
        if (!status) return {"failed: " + reason()};
        Texts texts;
        BTYP_reset_read_list(result.object);
        for (;;) {
            BTYP_read_next_listobj_ref(result.object, &element.object, &status);
            if (!status) return texts;
            QOR_MAP *entry = nullptr;
            if (OBJ_get_type(element.object) == BTYP_map_tidf()) BTYP_read_map_ref(element.object, &entry);
            if (!entry) {
                texts.push_back(shown(element.object).substr(7));
                continue;
            }
            std::string line;
            for (const char *key : {"NAME", "NULLABLE", "KEY"}) {
                Held value;
                MAP_MAP_OBJECT_REF_C(entry, key, &value.object, &status);
                line += shown(value.object) + " ";
            }
            texts.push_back(line);
        }
    }
    void put(const char *key, const std::string &value) { MAP_INSERT_SVALUE_C(map, key, text(value)); }
    bool insert(const char *table) {
        int32_t status;
        DB_insert_row(text(connection), text(table), map, &status);
        return status == 1;
    }
    bool in_transaction() { return info(DB_INFO_TRANSACTION) == "boolean TRUE"; }

    std::string connection;
    bool is_sqlite = true;
    DB_REQUEST request{};
    QOR_MAP *map = nullptr;
};

// A list or map object of these values, built up in calls.
struct Values : Held {
    Values() { BTYP_create_list(&object); }
    template <typename Create, typename... Value> Values &add(Create create, Value... value) {
        Held element;
        create(&element.object, value...);
        BTYP_append_to_list(object, element.object);
        return *this;
    }
};

TEST_F(Db, ValuesKeepTheirTypes) {
    const std::string bytes = is_sqlite ? "BLOB" : "BYTEA";
    ASSERT_EQ(
        run("CREATE TABLE v (i INTEGER, n BIGINT, r DOUBLE PRECISION, d NUMERIC(8,2), w NUMERIC(12,0), t VARCHAR(40),"
            " b BOOLEAN, x " +
            bytes + ", day DATE, moment TIMESTAMP)"),
        0);
    const uint8_t blob[] = {0, 1, 255};
    QOR_BLOB *handle = nullptr;
    BLOB_CREATE(&handle, blob, sizeof blob);
    Values values;
    values.add(BTYP_create_int, -7).add(BTYP_create_long, int64_t{1} << 40).add(BTYP_create_real, 0.1 + 0.2);
    values.add(BTYP_create_real, 12.0).add(BTYP_create_int, 5).add(BTYP_create_string, text("é 😀 'x'"));
    values.add(BTYP_create_boolean, 1u).add(BTYP_create_blob_ref, handle).add(BTYP_create_string, text("2026-11-23"));
    values.add(BTYP_create_string, text("2026-11-23 10:11:12"));
    const std::string insert = "INSERT INTO v VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    EXPECT_EQ(run(insert, values.object), 1);
    Values nulls;
    for (int i = 0; i < 10; ++i) nulls.add(BTYP_create_undef_string);
    EXPECT_EQ(run(insert, nulls.object), 1);
    EXPECT_EQ(
        rows("SELECT * FROM v WHERE i IS NOT NULL"),
        Texts{"int -7, long 1099511627776, real 0.3, real 12.0, int 5, string é 😀 'x', boolean TRUE, blob 0001FF, "
              "string 2026-11-23, string 2026-11-23 10:11:12"});
    EXPECT_EQ(
        rows("SELECT * FROM v WHERE i IS NULL"),
        Texts{"int NULL, int NULL, real NULL, real NULL, int NULL, string NULL, boolean NULL, blob NULL, string NULL, "
              "string NULL"});
    // Every bit of a real comes back.
    double real = 0;
    QOR_CURSOR cursor = open("SELECT r FROM v WHERE i = -7");
    int32_t status;
    DB_fetch_row(cursor, nullptr, &status);
    Held value;
    DB_fetch_value(text("R"), cursor, &value.object);
    BTYP_read_real(value.object, &real);
    EXPECT_EQ(real, 0.1 + 0.2);
    DB_fetch_value(text("other"), cursor, &value.object);
    EXPECT_EQ(value.object, nullptr);
    DB_close_cursor(&cursor);
    EXPECT_EQ(cursor, 0u);
}

TEST_F(Db, TellsWhatTheDatabaseIs) {
    const std::string product = text_by([&](STRNG *s) {
        int32_t status;
        DB_get_product(text(connection), s, &status);
        EXPECT_EQ(status, 1);
    });
    EXPECT_EQ(product.substr(0, 7), is_sqlite ? "SQLite " : "Postgre");
    EXPECT_EQ(DB_is_case_sensitive(text(connection)), is_sqlite ? 0 : 1);
    EXPECT_EQ(DB_is_case_sensitive(text("sqlite:/no/folder/x")), -1);
}

TEST_F(Db, LongAndEmptyTextsComeBackWhole) {
    ASSERT_EQ(run("CREATE TABLE notes (id INTEGER, t TEXT)"), 0);
    std::string pieces;
    while (pieces.size() < 5'000'000) pieces += "0123456789 é😀";
    for (const std::string &note : {pieces, std::string(), std::string("x")}) {
        Values values;
        values.add(BTYP_create_string, text(note));
        ASSERT_EQ(run("DELETE FROM notes WHERE id = 1"), note == pieces ? 0 : 1);
        ASSERT_EQ(run("INSERT INTO notes VALUES (1, ?)", values.object), 1);
        EXPECT_TRUE(rows("SELECT t FROM notes") == Texts{"string " + note}) << note.size();
    }
    Values bad;
    bad.add(BTYP_create_list);
    EXPECT_EQ(run("INSERT INTO notes VALUES (2, ?)", bad.object), -1);
    EXPECT_EQ(reason(), "a list can not be stored");
}

TEST_F(Db, MarksAreFoundOutsideOfQuotesAlone) {
    put("A", "first");
    put("B", "second");
    Held values;
    BTYP_create_map(&values.object, map);
    MAP_CLEAR(&map);
    const struct {
        const char *statement, *result;
    } CASES[] = {
        {"SELECT CAST(:A AS VARCHAR(9)) || CAST(:B AS VARCHAR(9)) || CAST(:A AS VARCHAR(9))", "firstsecondfirst"},
        {"SELECT ':A ''' || CAST(:A AS VARCHAR(9)) AS \"a:B\" -- :C", ":A 'first"},
        {"SELECT /* :C ' */ CAST(:B AS VARCHAR(9))", "second"},
        {"SELECT CAST(:C AS VARCHAR(9))", nullptr},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(rows(c.statement, values.object),
                  Texts{c.result ? "string " + std::string(c.result) : "failed: no value for :C"});
    if (!is_sqlite) {
        EXPECT_EQ(rows("SELECT :A::text || $q$:B$q$ || E'\\':B'", values.object), Texts{"string first:B':B"});
    }
    Values one;
    one.add(BTYP_create_int, 1);
    EXPECT_EQ(rows("SELECT ?, ?", one.object), Texts{"failed: 2 marks in the statement, but 1 values"});
    EXPECT_EQ(rows("SELECT 1", one.object), Texts{"failed: 0 marks in the statement, but 1 values"});
    EXPECT_EQ(rows("SELECT ?"), Texts{"failed: 1 marks in the statement, but 0 values"});
    if (is_sqlite) {
        EXPECT_EQ(rows("SELECT 1; DROP TABLE t"), Texts{"failed: more than one statement"});
        EXPECT_EQ(rows(" ; "), Texts{"failed: the statement is empty"});
        EXPECT_EQ(rows("SELECT 1; -- so"), Texts{"int 1"});
    }
}

TEST_F(Db, RefusedRowsLeaveTheTransactionAsItWas) {
    ASSERT_EQ(run("CREATE TABLE people (id INTEGER PRIMARY KEY, \"order\" INTEGER DEFAULT 3, name VARCHAR(20))"), 0);
    ASSERT_EQ(run("begin transaction;"), 0);
    EXPECT_EQ(run("BEGIN"), -1);
    EXPECT_EQ(reason(), "a transaction is open already");
    put("ID", "1");
    put("NAME", "Anna");
    EXPECT_TRUE(insert("people"));
    EXPECT_FALSE(insert("people"));
    put("ID", "2");
    EXPECT_TRUE(insert("PEOPLE"));
    MAP_CLEAR(&map);
    put("ORDER", "7"); // another list of columns, one of them a word of the language
    put("id", "3");
    EXPECT_TRUE(insert("people"));
    put("colour", "red");
    EXPECT_FALSE(insert("people"));
    EXPECT_NE(reason().find("colour"), std::string::npos) << reason();
    EXPECT_TRUE(in_transaction());
    EXPECT_EQ(run("COMMIT"), 0);
    EXPECT_FALSE(in_transaction());
    EXPECT_EQ(run("COMMIT WORK"), -1);
    EXPECT_EQ(rows("SELECT * FROM people ORDER BY id"),
              (Texts{"int 1, int 3, string Anna", "int 2, int 3, string Anna", "int 3, int 7, string NULL"}));
    EXPECT_EQ(run("BEGIN"), 0);
    EXPECT_EQ(run("DELETE FROM people"), 3);
    EXPECT_EQ(run("ROLLBACK"), 0);
    EXPECT_EQ(run("UPDATE people SET name = 'Ben' WHERE id > 1"), 2);
    EXPECT_EQ(run("UPDATE people SET name = 'Ben' WHERE id > 10"), 0);
    EXPECT_EQ(list(DB_INFO_TABLES, ""), Texts{"people"});
    EXPECT_EQ(list(DB_INFO_COLUMNS, "people"),
              (Texts{"string id boolean FALSE boolean TRUE ", "string order boolean TRUE boolean FALSE ",
                     "string name boolean TRUE boolean FALSE "}));
    EXPECT_NE(list(DB_INFO_COLUMNS, "nobody").at(0).find("failed: "), std::string::npos);
}

TEST_F(Db, ATransactionThatTheDatabaseEndedIsTakenNoteOf) {
    if (!is_sqlite) GTEST_SKIP();
    run("CREATE TABLE people (id INTEGER PRIMARY KEY)");
    run("CREATE TABLE parts (person INTEGER REFERENCES people (id) DEFERRABLE INITIALLY DEFERRED)");
    EXPECT_EQ(open("INSERT INTO parts VALUES (7) RETURNING person"), 0u) << "its commit fails behind the row";
    EXPECT_EQ(rows("INSERT INTO people VALUES (3), (4) RETURNING id"), (Texts{"int 3", "int 4"}));
    run("DELETE FROM people");
    run("BEGIN");
    run("INSERT INTO people VALUES (1)");
    EXPECT_EQ(run("INSERT OR ROLLBACK INTO people VALUES (1)"), -1);
    EXPECT_NE(reason().find("; the transaction was rolled back"), std::string::npos) << reason();
    EXPECT_FALSE(in_transaction());
    put("id", "2");
    EXPECT_FALSE(insert("people"));
    EXPECT_EQ(rows("SELECT 1"), Texts{"failed: the transaction was rolled back; ROLLBACK takes note of that"});
    EXPECT_EQ(run("COMMIT"), -1);
    EXPECT_EQ(rows("SELECT count(*) FROM people"), Texts{"int 0"});
    // A full disk, as far as the rows of one statement go.
    run("PRAGMA max_page_count = 20");
    run("BEGIN");
    run("INSERT INTO people VALUES (1)");
    EXPECT_EQ(run("INSERT INTO people WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n LIMIT 100000)"
                  " SELECT i FROM n"),
              -1);
    EXPECT_EQ(reason().substr(0, 24), "database or disk is full");
    const bool goes_on = in_transaction();
    EXPECT_EQ(run("COMMIT"), goes_on ? 0 : -1);
    EXPECT_EQ(rows("SELECT count(*) FROM people"), Texts{goes_on ? "int 1" : "int 0"});
}

TEST_F(Db, CursorsAreIndependentAndEndWithTheConnection) {
    run("CREATE TABLE v (i INTEGER)");
    for (const char *i : {"1", "2"}) {
        put("i", i);
        ASSERT_TRUE(insert("v"));
    }
    const std::string query = "SELECT * FROM v ORDER BY i";
    QOR_CURSOR first = open(query), second = open(query);
    EXPECT_EQ(request.affected, -1);
    int32_t status;
    DB_fetch_row(first, nullptr, &status);
    DB_fetch_row(first, nullptr, &status);
    DB_fetch_row(second, map, &status);
    int32_t i = 0;
    MAP_MAP_IVALUE_C(map, "i", &i, &status);
    EXPECT_EQ(i, 1);
    DB_fetch_row(first, map, &status);
    EXPECT_EQ(status, 0);
    DB_close_cursor(&first);
    // A statement that is kept prepared sees the new column.
    EXPECT_EQ(rows(query).size(), 2u);
    DB_close_cursor(&second);
    ASSERT_EQ(run("ALTER TABLE v ADD COLUMN extra INTEGER"), 0);
    EXPECT_EQ(rows(query), (Texts{"int 1, int NULL", "int 2, int NULL"}));
    first = open(query);
    EXPECT_EQ(DB_is_connected(text(connection), DB_ASK), 1);
    EXPECT_EQ(DB_is_connected(text(connection), DB_DISCONNECT), 0);
    EXPECT_EQ(DB_is_connected(text(connection), DB_ASK), 0);
    DB_fetch_row(first, map, &status);
    EXPECT_EQ(status, -1);
    const QOR_CURSOR ended = first;
    DB_close_cursor(&first);
    DB_close_cursor(&first);
    EXPECT_ABORT(DB_fetch_row(ended, map, &status), "no cursor is open");
}

TEST_F(Db, FailuresAreToldWithoutPasswords) {
    const auto file = std::filesystem::temp_directory_path() / "db_test.txt";
    std::ofstream(file) << std::string(2000, 'x');
    const std::string secret = "odbc:DRIVER=/no/driver;Pwd = {a;top secret};UID=ann;PASSWORD=top2secret";
    const struct {
        std::string connection, reason;
    } CASES[] = {
        {"sqlite:" + file.string(), "file is not a database (sqlite:" + file.string() + ")"},
        {"sqlite:", "the name of the file is missing (sqlite:)"},
        {"sqlite:/no/folder/x", "unable to open database file (sqlite:/no/folder/x)"},
        {"mysql:x", "a connection begins with sqlite: or odbc: (mysql:x)"},
        {"", "the option db is not set"},
        {"postgres://ann:top2secret@host/db", "(postgres://ann:***@host/db)"},
        {secret, "(odbc:DRIVER=/no/driver;Pwd = ***;UID=ann;PASSWORD=***)"},
    };
    DB_is_silent(0);
    for (const auto &c : CASES) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(DB_is_connected(text(c.connection), DB_CONNECT), 0);
        std::fflush(stdout);
        const std::string told = testing::internal::GetCapturedStdout();
        EXPECT_EQ(told.rfind("*** ERROR *** DB(DB_is_connected) ", 0), 0u);
        EXPECT_NE(told.find(c.reason), std::string::npos) << told;
        connection = c.connection;
        EXPECT_EQ((told + reason()).find("secret"), std::string::npos) << told;
        EXPECT_NE(reason(), "");
    }
    std::filesystem::remove(file);
    QOR_DBLINK link = 0;
    STRNG named = text(secret);
    EXPECT_ABORT(DB_create_dblink2(&link, text("t.c=1"), &named), "\\(DB_create_dblink\\) a password must not stand");
}

TEST_F(Db, TheSourcesOfOdbcAreListed) {
    if (!is_sqlite) GTEST_SKIP(); // they are those of the connection
    const auto folder = std::filesystem::temp_directory_path() / "db_test_sources";
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "odbc.ini") << "[orders]\nDriver = a driver\n";
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", (folder / "odbc.ini").c_str(), 1);
    Held sources, first, name;
    DB_get_odbc_sources(&sources.object);
    std::filesystem::remove_all(folder);
    int32_t found;
    BTYP_reset_read_list(sources.object);
    BTYP_read_next_listobj_ref(sources.object, &first.object, &found);
    ASSERT_EQ(found, 1);
    OBJ_index_object(first.object, text("NAME"), &name.object, &found);
    EXPECT_EQ(shown(name.object), "string orders");
    OBJ_index_object(first.object, text("DRIVER"), &name.object, &found);
    EXPECT_EQ(shown(name.object), "string a driver");
    EXPECT_EQ(BTYP_list_has_next(sources.object), 0);
}

TEST_F(Db, ALinkMayBringItsConnection) {
    run("CREATE TABLE people (id INTEGER PRIMARY KEY, \"Full name\" VARCHAR(20))");
    run("INSERT INTO people VALUES (1, 'Anna')");
    const auto entry = [&](const std::string &link_text, const char *key) {
        Held link, value;
        STRNG named = text(connection);
        QOR_DBLINK handle = 0;
        DB_create_dblink2(&handle, text(link_text), &named);
        OBJ_create_object(&link.object, BTYP_dblink_tidf());
        OBJ_set_object_value_ref(link.object, &handle);
        EXPECT_EQ(shown(link.object), "dblink " + connection + "|" + link_text);
        int32_t status;
        OBJ_index_object(link.object, text(key), &value.object, &status);
        return status ? shown(value.object) : "none";
    };
    EXPECT_EQ(entry("people.id=1", "Full name"), "string Anna");
    EXPECT_EQ(entry("\"people\".\"Full name\"=Anna", "id"), "int 1");
    EXPECT_EQ(entry("people.\"a \"\"b\"=x|y=z", "id"), "none");
    EXPECT_NE(reason().find("a \"b"), std::string::npos) << reason();
}

TEST_F(Db, OtherTextsAreNoLinks) {
    for (const char *bad : {"", "people", "people.id", "people.id 1", "=1", ".id=1", "people.=1", "a.b.c.d=1",
                            "\"people.id=1", "pe ople.id=1", "sqlite:x.db", "sqlite:x.db|", "option:db|people=1",
                            "people.id=a\nb", "\"\".id=1", "other:x|people.id=1"}) {
        Held link;
        EXPECT_ABORT(BTYP_create_dblink(&link.object, text(bad)), "DB\\(DB_create_dblink\\)") << bad;
    }
}

} // namespace
