#include "textmark/RightsTemplate.h"

#include "textmark/TextTemplate.h"

#include <QCoreApplication>

namespace bildsiegel::textmark {

namespace {

// Gives tr() the context "RightsTemplate", the one the QT_TRANSLATE_NOOP names below are recorded
// under, so the translated field names are found.
class Texts {
    Q_DECLARE_TR_FUNCTIONS(RightsTemplate)
};

struct Named {
    QString imaging::Rights::*text;
    const char* name;
};

// The names the window and the manual give the fields.
constexpr Named kTexts[] = {
    {&imaging::Rights::creator, QT_TRANSLATE_NOOP("RightsTemplate", "Urheber")},
    {&imaging::Rights::copyright, QT_TRANSLATE_NOOP("RightsTemplate", "Copyright-Vermerk")},
    {&imaging::Rights::credit, QT_TRANSLATE_NOOP("RightsTemplate", "Quellenangabe")},
    {&imaging::Rights::usageTerms, QT_TRANSLATE_NOOP("RightsTemplate", "Nutzungsbedingungen")},
    {&imaging::Rights::webStatement, QT_TRANSLATE_NOOP("RightsTemplate", "Web-Adresse der Rechteerklärung")},
    {&imaging::Rights::licensorUrl, QT_TRANSLATE_NOOP("RightsTemplate", "Lizenzgeber-URL")},
};

}  // namespace

QString RightsTemplateProblem(const imaging::Rights& rights) {
    for (const Named& named : kTexts) {
        const QString& text = rights.*named.text;
        // A line break would make one rights field several lines, so it is refused before parsing;
        // the first faulty field in table order is the one reported.
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            return Texts::tr("%1: die Angabe muss in einer Zeile stehen.").arg(Texts::tr(named.name));
        const ParsedTemplate parsed = ParseTemplate(text);
        if (!parsed.ok())
            return QStringLiteral("%1: %2").arg(Texts::tr(named.name), parsed.error);
    }
    return {};
}

bool RightsNeedMetadata(const imaging::Rights& rights) {
    for (const Named& named : kTexts)
        if (ParseTemplate(rights.*named.text).needsMetadata())
            return true;
    return false;
}

imaging::Rights FilledRights(const imaging::Rights& rights, const imaging::PhotoMetadata& metadata) {
    imaging::Rights filled = rights;
    for (const Named& named : kTexts) {
        QString& text = filled.*named.text;
        // A text with no brace at all is kept verbatim without a parse; a filled text's lines are
        // joined with spaces, e.g. "© {Jahr} Studio" becomes "© 2023 Studio".
        if (!text.contains(QLatin1Char('{')) && !text.contains(QLatin1Char('}')))
            continue;
        text = FillTemplate(ParseTemplate(text), metadata).join(QLatin1Char(' '));
    }
    return filled;
}

void FallBackOnRights(imaging::PhotoMetadata& metadata, const imaging::Rights& rights) {
    if (FieldValue(TemplateField::Fotograf, metadata).isEmpty() && !rights.creator.isEmpty())
        metadata.xmpCreator = FilledRights(rights, metadata).creator;
    if (FieldValue(TemplateField::Copyright, metadata).isEmpty() && !rights.copyright.isEmpty())
        metadata.xmpRights = FilledRights(rights, metadata).copyright;
}

}  // namespace bildsiegel::textmark
