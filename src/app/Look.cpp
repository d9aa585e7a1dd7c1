/*
 * Builds a fixed light palette and an 8-point window font, and applies them with a named style to
 * the application. The font is set before the style is looked up, so it holds even when the style
 * is missing and the palette is then left as it was.
 */
#include "app/Look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>

namespace bildsiegel {

QPalette LightPalette() {
    // The colours of a light Windows 10 desktop: grey window face, white fields, blue
    // selection.
    const QColor face(240, 240, 240);
    const QColor text(0, 0, 0);
    QPalette p;
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(246, 246, 246));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(120, 120, 120));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(225, 225, 225));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(227, 227, 227));
    p.setColor(QPalette::Mid, QColor(160, 160, 160));
    p.setColor(QPalette::Dark, QColor(160, 160, 160));
    p.setColor(QPalette::Shadow, QColor(105, 105, 105));
    p.setColor(QPalette::Highlight, QColor(0, 120, 215));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0, 102, 204));
    p.setColor(QPalette::LinkVisited, QColor(102, 0, 153));
    // Disabled text in all three text roles turns grey. A disabled field takes the window face as
    // its background, so it no longer shows white.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(109, 109, 109));
    p.setColor(QPalette::Disabled, QPalette::Base, face);
    return p;
}

QFont WindowFont() {
    // Tahoma is looked up by its exact family name among the installed fonts.
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        QFont tahoma(QStringLiteral("Tahoma"));
        tahoma.setPointSize(8);
        return tahoma;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}

bool ApplyLook(QApplication& app, const QString& styleName,
               const std::function<void(const QString&)>& reportMissing) {
    app.setFont(WindowFont());
    QStyle* style = QStyleFactory::create(styleName);
    if (!style) {
        if (reportMissing) reportMissing(QCoreApplication::translate("Look", "Stil '%1' nicht gefunden").arg(styleName));
        // reportMissing may be empty; the failure is then only returned.
        return false;
    }
    // The palette is set after the style, because switching styles resets the application palette
    // and would undo it.
    app.setStyle(style);
    app.setPalette(LightPalette());
    return true;
}

}  // namespace bildsiegel
