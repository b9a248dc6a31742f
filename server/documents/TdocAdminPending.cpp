#include "TdocAdmin.h"

// The folder, document and metadata methods that this server does not offer yet. Each answers
// its failure value with a clear reason, so clients see a refusal rather than a broken call.
