#include "connections.hpp"

#include <algorithm>
#include <map>

#include "qor/msg.h"
#include "qor/option.h"

namespace db {

bool is_silent = false;

namespace {

constexpr size_t KEPT_STATEMENTS = 32;
constexpr std::string_view DEFAULT_OPTION = "db";
constexpr std::string_view OPTION = "option:";

std::map<std::string, std::shared_ptr<Connection>, std::less<>> connections;
std::shared_ptr<Connection> recent;

const Failure TRANSACTION_LOST{"the transaction was rolled back; ROLLBACK takes note of that", ""};

// Removes a prefix.
bool begins(std::string_view *text, std::string_view prefix) {
    if (!text->starts_with(prefix)) return false;
    text->remove_prefix(prefix.size());
    return true;
}

std::unique_ptr<Session> open(std::string_view text) {
    if (begins(&text, "sqlite:")) return open_sqlite(std::string(text));
    if (begins(&text, "odbc:")) return open_odbc(std::string(text));
    if (begins(&text, OPTION)) throw Failure{"the option " + std::string(text) + " is not set", ""};
    throw Failure{"a connection begins with sqlite: or odbc:", ""};
}

// What the option holds; the text that asks for it when it is not set.
std::string text_of_option(std::string_view name) {
    Text value;
    const bool is_set =
        !name.empty() && OPTION_GETOPT(static_cast<uint32_t>(name.size()) - 1, name.data(), &value.value);
    return is_set ? std::string(view(value.value)) : std::string(OPTION).append(name);
}

// --- passwords ------------------------------------------------------------------

bool is_blank(char c) { return static_cast<uint8_t>(c) <= ' '; }

bool has_word(std::string_view text, size_t at, std::string_view word) {
    return equal_without_case(text.substr(at, word.size()), word);
}

// What stands behind PWD= or PASSWORD=: the text up to a semicolon, or in braces.
bool find_value(std::string_view text, size_t keyword, size_t *begin, size_t *end) {
    const size_t size = has_word(text, keyword, "pwd") ? 3 : has_word(text, keyword, "password") ? 8 : 0;
    const auto skip_blanks = [text](size_t at) {
        while (at < text.size() && is_blank(text[at])) ++at;
        return at;
    };
    const size_t sign = skip_blanks(keyword + size);
    if (size == 0 || sign >= text.size() || text[sign] != '=') return false;
    *begin = *end = skip_blanks(sign + 1);
    if (text.substr(*begin).starts_with('{'))
        for (++*end; *end < text.size() && (text[*end] != '}' || text.substr(*end, 2) == "}}");)
            *end += text[*end] == '}' ? 2 : 1;
    *end = std::min(text.find(';', *end), text.size());
    return true;
}

// The password of an address, SCHEME://USER:PASSWORD@HOST, which names no connection but
// may be tried as one.
bool find_in_address(std::string_view text, size_t slashes, size_t *begin, size_t *end) {
    constexpr size_t LONGEST = 1024;
    if (!has_word(text, slashes, "://")) return false;
    std::string_view address = text.substr(slashes, LONGEST);
    address = address.substr(0, address.find_first_of(" |"));
    const size_t colon = address.find(':', 1), at = address.rfind('@');
    if (colon == address.npos || at == address.npos || at < colon) return false;
    *begin = slashes + colon + 1;
    *end = slashes + at;
    return true;
}

// The next password that begins at the end or behind it.
bool find_password(std::string_view text, size_t *begin, size_t *end) {
    for (size_t i = *end; i < text.size(); ++i)
        if (find_value(text, i, begin, end) || find_in_address(text, i, begin, end)) return true;
    return false;
}

std::string replaced(std::string_view text, std::string_view search, std::string_view replacement) {
    std::string result;
    for (size_t at; (at = text.find(search)) != text.npos; text.remove_prefix(at + search.size()))
        result.append(text.substr(0, at)).append(replacement);
    return result.append(text);
}

constexpr std::string_view MASK = "***";

// A driver may repeat what it was given in a form of its own.
std::string masked_by(std::string_view connection, std::string_view text) {
    constexpr size_t SHORTEST = 4; // shorter ones stand in many words
    std::string result = masked(text);
    for (size_t begin = 0, end = 0; find_password(connection, &begin, &end);) {
        std::string password(connection.substr(begin, end - begin));
        if (password.starts_with('{') && password.ends_with('}'))
            password = replaced(std::string_view(password).substr(1, password.size() - 2), "}}", "}");
        if (password.size() >= SHORTEST) result = replaced(result, password, MASK);
    }
    return result;
}

} // namespace

bool holds_password(std::string_view text) {
    size_t begin = 0, end = 0;
    return find_password(text, &begin, &end);
}

std::string masked(std::string_view text) {
    std::string result;
    size_t done = 0;
    for (size_t begin = 0, end = 0; find_password(text, &begin, &end); done = end)
        result.append(text.substr(done, begin - done)).append(MASK);
    return result.append(text.substr(done));
}

void tell(const char *entry, std::string_view asked, const std::string &reason) {
    if (is_silent) return;
    std::string text = std::string("*** ERROR *** DB(") + entry + ") " + reason;
    if (!asked.empty()) text += " (" + masked(asked) + ")";
    MESSAGE_DISPLAY_ERROR_S(borrow(text));
}

// --- the registry ---------------------------------------------------------------

std::shared_ptr<Connection> connection_of(std::string_view asked) {
    std::string from_option;
    if (asked.empty() || begins(&asked, OPTION)) {
        from_option = text_of_option(asked.empty() ? DEFAULT_OPTION : asked);
        asked = from_option;
    }
    if (recent && recent->text() == asked) return recent;
    auto found = connections.find(asked);
    if (found == connections.end())
        found = connections.emplace(asked, std::make_shared<Connection>(std::string(asked))).first;
    return recent = found->second;
}

void disconnect(const std::shared_ptr<Connection> &connection) {
    connection->close();
    if (recent == connection) recent = nullptr;
    connections.erase(connection->text());
}

void disconnect_all() {
    recent = nullptr;
    while (!connections.empty()) disconnect(std::shared_ptr(connections.begin()->second));
}

// --- a connection ---------------------------------------------------------------

Session &Connection::session() {
    if (is_transaction_lost_) throw TRANSACTION_LOST;
    if (!session_) session_ = open(text_);
    return *session_;
}

Use Connection::prepare(std::string_view statement, bool is_named) {
    const auto found = std::find_if(statements_.begin(), statements_.end(), [&](const auto &p) {
        return !p->is_busy && p->is_named == is_named && p->text == statement;
    });
    Session &session = this->session();
    if (found != statements_.end()) {
        statements_.splice(statements_.begin(), statements_, found);
        return Use(*found);
    }
    auto prepared = std::make_shared<Prepared>();
    prepared->text = statement;
    prepared->is_named = is_named;
    Named_marks marks;
    if (is_named) marks = take_names(statement);
    prepared->names = std::move(marks.names);
    prepared->statement = session.prepare(is_named ? marks.text : prepared->text);
    statements_.push_front(prepared);
    if (statements_.size() > KEPT_STATEMENTS) statements_.pop_back();
    return Use(std::move(prepared));
}

std::string Connection::insert_text(std::string_view table, const Row &row) {
    const Case plain_case = session().plain_case();
    std::string text = "INSERT INTO " + quoted(table_name_of(table, plain_case));
    if (row.values.empty()) return text + " DEFAULT VALUES";
    std::string names, marks;
    std::string_view keys = row.keys;
    for (size_t i = 0; i < row.values.size(); ++i) {
        const size_t end = keys.find('\0');
        if (i > 0) {
            names += ", ";
            marks += ", ";
        }
        names += quoted(name_of(keys.substr(0, end), plain_case));
        marks += '?';
        keys.remove_prefix(end + 1);
    }
    if (!keys.empty()) throw Failure{"the name of a column holds a zero byte", ""};
    return text + " (" + names + ") VALUES (" + marks + ")";
}

const Connection::Insert &Connection::insert_of(std::string_view table, const Row &row) {
    const auto fits = [&](const Insert &i) {
        return i.count == row.values.size() && i.keys == row.keys && i.table == table;
    };
    if (!inserts_.empty() && fits(inserts_.front())) return inserts_.front();
    const auto found = std::find_if(inserts_.begin(), inserts_.end(), fits);
    if (found != inserts_.end()) {
        inserts_.splice(inserts_.begin(), inserts_, found);
        return inserts_.front();
    }
    auto prepared = std::make_shared<Prepared>();
    prepared->text = insert_text(table, row);
    prepared->statement = session().prepare(prepared->text);
    inserts_.push_front({std::string(table), row.keys, row.values.size(), std::move(prepared)});
    if (inserts_.size() > KEPT_STATEMENTS) inserts_.pop_back();
    return inserts_.front();
}

void Connection::insert(std::string_view table, const Row &row) {
    session();
    const Use use(insert_of(table, row).prepared);
    run_bound(*use, [&row](Prepared &prepared) {
        for (size_t i = 0; i < row.values.size(); ++i) prepared.statement->bind(i, value_of(row.values[i].value));
    });
}

void Connection::end_transaction(Session &session, bool is_commit) {
    if (!session.in_transaction()) throw Failure{"no transaction is open", ""};
    try {
        if (is_commit)
            session.commit();
        else
            session.rollback();
    } catch (Failure &failure) {
        const bool is_lost = session.is_lost();
        in_transaction_ = !is_lost && session.in_transaction();
        if (!in_transaction_)
            failure.reason += is_lost && is_commit ? "; whether the transaction was written is not known"
                                                   : "; the transaction was rolled back";
        throw;
    }
}

void Connection::transact(Command command) {
    if (is_transaction_lost_ && command != Command::BEGIN) {
        is_transaction_lost_ = false;
        if (command == Command::COMMIT) throw Failure{"the transaction was rolled back before", ""};
        return;
    }
    Session &session = this->session();
    if (command != Command::BEGIN)
        end_transaction(session, command == Command::COMMIT);
    else if (session.in_transaction())
        throw Failure{"a transaction is open already", ""};
    else
        session.begin();
    in_transaction_ = session.in_transaction();
}

bool Connection::is_alive() {
    if (!session_) return false;
    if (session_->is_alive()) return true;
    is_transaction_lost_ = in_transaction_;
    drop_session();
    return false;
}

void Connection::drop_session() {
    end_cursors(this);
    statements_.clear();
    inserts_.clear();
    in_transaction_ = false;
    session_ = nullptr;
}

void Connection::close() {
    is_transaction_lost_ = false;
    // The statements must not read on while it is rolled back.
    const bool rolls_back = session_ && session_->in_transaction();
    end_cursors(this);
    if (rolls_back) {
        try {
            session_->rollback();
        } catch (const Failure &) {
            // The database does it itself when the connection ends.
        }
    }
    drop_session();
}

const std::string &Connection::note(const Failure &failure) {
    std::string reason = failure.reason;
    const bool was_in_transaction = in_transaction_;
    if (session_ && session_->is_lost()) drop_session();
    in_transaction_ = session_ && session_->in_transaction();
    if (was_in_transaction && !in_transaction_) {
        is_transaction_lost_ = true;
        reason += "; the transaction was rolled back";
    }
    last_failure_ = {masked_by(text_, reason), failure.state};
    return last_failure_->reason;
}

} // namespace db
