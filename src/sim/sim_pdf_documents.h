// The simulated Mac's PDF parser over bytes, through poppler. Thread-safe.
#pragma once

#include "platform/pdf_documents.h"

namespace ombrix {

class SimPdfDocuments final : public PdfDocuments {
public:
    std::unique_ptr<PdfDocument> open(std::string bytes) const override;
};

}  // namespace ombrix
