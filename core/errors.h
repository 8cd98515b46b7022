#pragma once
// The error kinds of the program. Every kind carries a readable message and its
// own name; callers catch the kinds a reader or operation documents and let the
// others through.

#include <QByteArray>
#include <QString>

#include <exception>

namespace varonite {

class VaroniteError : public std::exception {
public:
    explicit VaroniteError(QString message);
    const QString& message() const noexcept { return _message; }
    virtual const char* kind_name() const noexcept { return "VaroniteError"; }
    const char* what() const noexcept override { return _what.constData(); }

private:
    QString _message;
    QByteArray _what;
};

#define VARONITE_ERROR_KIND(Name, Base)                                  \
    class Name : public Base {                                           \
    public:                                                              \
        using Base::Base;                                                \
        const char* kind_name() const noexcept override { return #Name; } \
    };

VARONITE_ERROR_KIND(InvalidValueError, VaroniteError)
VARONITE_ERROR_KIND(WrongTypeError, VaroniteError)
VARONITE_ERROR_KIND(MissingKeyError, VaroniteError)
VARONITE_ERROR_KIND(NotARecordError, VaroniteError)
VARONITE_ERROR_KIND(OverflowError, VaroniteError)
VARONITE_ERROR_KIND(NotImplementedError, VaroniteError)
VARONITE_ERROR_KIND(UpdateCheckError, VaroniteError)
VARONITE_ERROR_KIND(OsError, VaroniteError)
VARONITE_ERROR_KIND(ZeroDivisionError, VaroniteError)
VARONITE_ERROR_KIND(RuntimeError, VaroniteError)
VARONITE_ERROR_KIND(FileNotFoundError, OsError)

VARONITE_ERROR_KIND(ProjectFileError, InvalidValueError)
VARONITE_ERROR_KIND(ImportRecipeError, InvalidValueError)
VARONITE_ERROR_KIND(CertificateParseError, InvalidValueError)
VARONITE_ERROR_KIND(WorkbookGridError, InvalidValueError)
VARONITE_ERROR_KIND(WorkbookGridTooLargeError, WorkbookGridError)
VARONITE_ERROR_KIND(CustomTemplateError, InvalidValueError)
VARONITE_ERROR_KIND(CustomTemplateFileError, CustomTemplateError)
VARONITE_ERROR_KIND(JsonSyntaxError, InvalidValueError)

// "Kind('message')": the kind's name and the quoted message, as diagnostics print an error.
QString error_representation(const VaroniteError& error);

}  // namespace varonite
