#pragma once

#include <QLocale>
#include <QTranslator>

namespace korvane::ui {

// Qt's own catalogue (its standard buttons and dialogs) and the program's
// for the user's languages, installed in the application for as long as
// this lives. Languages without a catalogue stay English, without a word:
// English is the program's source language and needs none.
class Translations {
public:
    explicit Translations(const QLocale &locale = QLocale::system());
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    bool has_qt_own() const { return qt_own_installed_; }
    bool has_program() const { return program_installed_; }

private:
    QTranslator qt_own_;
    QTranslator program_;
    bool qt_own_installed_ = false;
    bool program_installed_ = false;
};

} // namespace korvane::ui
