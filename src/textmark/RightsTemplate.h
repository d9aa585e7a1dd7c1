#pragma once
// The rights fields of a run as templates: "© {Jahr} Anna Müller" is filled from each
// photograph's own data with the text mark's fields and rules.

#include "imaging/PhotoMetadata.h"
#include "imaging/Rights.h"

#include <QString>

namespace bildsiegel::textmark {

// Why a rights text cannot be filled (an unknown field, a lone brace), in German naming
// the field it is in; empty when every text is sound.
QString RightsTemplateProblem(const imaging::Rights& rights);

// Whether filling needs more of the photograph than its file name.
bool RightsNeedMetadata(const imaging::Rights& rights);

// `rights` with every text filled for one photograph. A field the photograph lacks
// becomes empty, as in a text mark; a text left with nothing but separators is dropped.
imaging::Rights FilledRights(const imaging::Rights& rights, const imaging::PhotoMetadata& metadata);

// `metadata` as a text mark's {Fotograf} and {Copyright} see it: where the photograph
// says nothing of its creator or copyright, the run's filled rights speak for it.
void FallBackOnRights(imaging::PhotoMetadata& metadata, const imaging::Rights& rights);

}  // namespace bildsiegel::textmark
