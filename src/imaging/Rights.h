#pragma once
// The photographer's rights information a run writes into every output: who made the
// photo, who holds its rights and on what terms it may be used.

#include <QString>

namespace bildsiegel::imaging {

// What happens where a photo already says something.
enum class RightsPolicy {
    Fill,     // "nur leere Felder füllen": a field the photo carries anywhere stays as it is
    Replace,  // "ersetzen": every field given is written in every place
};

struct Rights {
    QString creator;       // XMP dc:creator, IPTC By-line, Exif Artist
    QString copyright;     // XMP dc:rights, IPTC CopyrightNotice, Exif Copyright
    QString credit;        // XMP photoshop:Credit, IPTC Credit
    QString usageTerms;    // XMP xmpRights:UsageTerms
    QString webStatement;  // XMP xmpRights:WebStatement
    QString licensorUrl;   // XMP plus:Licensor[1]/plus:LicensorURL
    bool marked = false;   // XMP xmpRights:Marked True; false writes nothing
    RightsPolicy policy = RightsPolicy::Fill;

    // Whether anything is to be written; without it the output is what it always was.
    bool any() const {
        return marked || !creator.isEmpty() || !copyright.isEmpty() || !credit.isEmpty() || !usageTerms.isEmpty() ||
               !webStatement.isEmpty() || !licensorUrl.isEmpty();
    }

    friend bool operator==(const Rights&, const Rights&) = default;
};

}  // namespace bildsiegel::imaging
