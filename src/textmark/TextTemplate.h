#pragma once
// The text of a text mark: a template of one or more lines whose fields in braces
// ("© {Jahr} {Fotograf}") are filled from each photograph's own metadata. "{{" and "}}"
// stand for literal braces.

#include "imaging/PhotoMetadata.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace bildsiegel::textmark {

enum class TemplateField { Jahr, Datum, Uhrzeit, Fotograf, Copyright, Kamera, Objektiv, Titel, Dateiname };

// The field names as they are written between the braces, in the order of the menu.
QStringList TemplateFieldNames();

struct ParsedTemplate {
    struct Segment {
        bool isField = false;
        QString literal;
        TemplateField field = TemplateField::Jahr;
    };
    std::vector<std::vector<Segment>> lines;
    // Empty when the template is sound; otherwise German, naming the offending field or
    // brace. A template with an error is never filled.
    QString error;

    bool ok() const { return error.isEmpty(); }
    // Whether filling needs more than the file name (dates fall back to the file's time).
    bool needsMetadata() const;
};

ParsedTemplate ParseTemplate(const QString& text);

// The lines to draw for one photograph. A field the photograph lacks becomes empty; a line
// that is then empty or holds only separators (blanks, punctuation) is dropped, and the
// blanks an empty field leaves behind are merged. Empty for a template with an error.
QStringList FillTemplate(const ParsedTemplate& parsed, const imaging::PhotoMetadata& metadata);

// One field's value for a photograph, with the fallbacks:
// dates and time from Exif DateTimeOriginal, else XMP, else IPTC, else the file's time;
// photographer from Exif Artist, else XMP dc:creator, else IPTC By-line; copyright from
// Exif Copyright, else XMP dc:rights, else IPTC CopyrightNotice; the title from XMP
// dc:title, else IPTC ObjectName; the camera as make and model without the maker twice.
QString FieldValue(TemplateField field, const imaging::PhotoMetadata& metadata);

// Why a sound template draws nothing on any photograph: it has no field and its text is
// empty or only blanks and punctuation (which FillTemplate drops). German; empty when the
// template has a field or something to draw. A run refuses such a template before it
// starts, rather than write every photograph without its mark.
QString BlankTemplateProblem(const ParsedTemplate& parsed);

}  // namespace bildsiegel::textmark
