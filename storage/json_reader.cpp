#include "storage/json_reader.h"

#include "storage/json_io.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace korvane::json_io {

namespace {

using json = nlohmann::json;

// Line and column (both from 1) of the byte just read when parsing stopped.
QString position_of(std::string_view text, std::size_t bytes_read)
{
    const std::size_t at = bytes_read == 0 ? 0 : std::min(bytes_read - 1, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return QCoreApplication::translate("korvane::json_io", "line %1, column %2")
        .arg(line)
        .arg(at - line_start + 1);
}

// Walks the text for the reader and leaves behind how far it has come, so that
// a refusal from the handler can say where it stopped.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    CountingIterator(const char *at, const char **reached)
        : at_(at)
        , reached_(reached)
    {
    }
    reference operator*() const { return *at_; }
    CountingIterator &operator++()
    {
        *reached_ = ++at_;
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator &other) const { return at_ == other.at_; }
    bool operator!=(const CountingIterator &other) const { return at_ != other.at_; }

private:
    const char *at_;
    const char **reached_;
};

// Builds the document as the reader reports it, refusing what no export holds
// before it takes any memory.
class BoundedBuilder final : public nlohmann::json_sax<json> {
public:
    BoundedBuilder(std::string_view text, const char *const *reached)
        : text_(text)
        , reached_(reached)
    {
    }

    json take_document() { return std::move(root_); }
    const QString &refusal() const { return refusal_; }

    bool null() override { return add(json(nullptr)); }
    bool boolean(bool value) override { return add(json(value)); }
    bool number_integer(number_integer_t value) override { return add(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(json(value)); }
    bool number_float(number_float_t value, const string_t & /*text*/) override
    {
        return add(json(value));
    }
    bool string(string_t &value) override { return add(json(std::move(value))); }
    bool binary(binary_t &value) override { return add(json::binary(std::move(value))); }

    bool start_object(std::size_t /*elements*/) override { return open(json::object()); }
    bool start_array(std::size_t /*elements*/) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t &name) override
    {
        json &object = *open_.back();
        // A reader keeps one of the two silently; which one is a guess.
        if (object.contains(name)) {
            // A key may be as long as the file: the message shows its start.
            constexpr int shown_length = 80;
            QString shown = QString::fromUtf8(name.data(), int(name.size()));
            if (shown.size() > shown_length) {
                const bool splits_pair = shown.at(shown_length - 1).isHighSurrogate();
                shown = shown.left(shown_length - (splits_pair ? 1 : 0)) + QChar(0x2026);
            }
            return refuse(
                QCoreApplication::translate("korvane::json_io",
                                            "the key \"%1\" is given twice in one object (%2)")
                    .arg(shown, here()));
        }
        member_ = &object[name];
        return true;
    }

    bool parse_error(std::size_t bytes_read, const std::string & /*token*/,
                     const json::exception &error) override
    {
        if (error.id == 406) // a number beyond a double
            return refuse(QCoreApplication::translate("korvane::json_io",
                                                      "the file holds a number too large to read"));
        const QString where = position_of(text_, bytes_read);
        if (complete_)
            return refuse(
                QCoreApplication::translate(
                    "korvane::json_io", "the file is not valid JSON (text after the document, %1)")
                    .arg(where));
        return refuse(
            QCoreApplication::translate("korvane::json_io", "the file is not valid JSON (%1)")
                .arg(where));
    }

private:
    QString here() const { return position_of(text_, std::size_t(*reached_ - text_.data())); }

    bool refuse(const QString &message)
    {
        refusal_ = message;
        return false;
    }

    // Puts a value where the text has it and says where it now lives. Only
    // the open containers are pointed at, and an array grows only at the
    // end of the path, so no pointer held is moved.
    json *place(json &&value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            complete_ = !root_.is_structured();
            return &root_;
        }
        json &parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool add(json &&value)
    {
        place(std::move(value));
        return true;
    }

    bool open(json &&container)
    {
        if (open_.size() >= std::size_t(max_import_depth))
            return refuse(QCoreApplication::translate(
                              "korvane::json_io", "the file is nested deeper than %1 levels (%2)")
                              .arg(max_import_depth)
                              .arg(here()));
        open_.push_back(place(std::move(container)));
        return true;
    }

    bool close()
    {
        open_.pop_back();
        complete_ = open_.empty();
        return true;
    }

    std::string_view text_;
    const char *const *reached_;
    json root_;
    std::vector<json *> open_;
    json *member_ = nullptr;
    bool complete_ = false;
    QString refusal_;
};

} // namespace

nlohmann::json read_document(std::string_view text)
{
    const char *reached = text.data();
    BoundedBuilder builder(text, &reached);
    const CountingIterator begin(text.data(), &reached);
    const CountingIterator end(text.data() + text.size(), &reached);
    // The reader refuses ill-formed UTF-8 inside strings as well.
    if (!json::sax_parse(begin, end, &builder)) {
        const QString &refusal = builder.refusal();
        throw ImportError((refusal.isEmpty() ? QCoreApplication::translate(
                                                   "korvane::json_io", "the file is not valid JSON")
                                             : refusal)
                              .toStdString());
    }
    // The reader takes a NUL byte for the end of the text; whatever follows
    // it would be dropped unseen.
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        throw ImportError(
            QCoreApplication::translate("korvane::json_io",
                                        "the file is not valid JSON (text after the document, %1)")
                .arg(position_of(text, nul + 1))
                .toStdString());
    return builder.take_document();
}

} // namespace korvane::json_io
