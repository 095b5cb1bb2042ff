// The kinpreview library's face for the programs that make pictures of a
// chart (kinprint-preview, kinprint-chart): a printer stream read into
// paper, and that paper written as PDF, SVG, PNG or plain text.
//
//   kin::preview::Printout printout;                // family found from the stream
//   if (!printout.feed(bytes, n) || !printout.finish()) { ... printout.error() ... }
//   kin::preview::OutputOptions o;
//   o.format = kin::preview::OutputFormat::kPdf;
//   o.page = kin::preview::system_page_size();      // preview/page_size.h
//   kin::preview::OutputError e;
//   if (!kin::preview::write_chart(printout, o, out, &e)) { ... e.kind, e.offset, e.message ... }
//
// Every writer streams to `out` and none holds the whole picture; only a
// poster longer than a PDF page may be holds its file, to give the page
// its UserUnit before it is written. Writing the bytes is the caller's
// concern: check ferror/fclose of `out` afterwards.
#pragma once

#include <cstdio>

#include "preview/output_options.h"
#include "preview/printout.h"
#include "preview/stream_stats.h"

namespace kin::preview {

// Writes the chart (after a successful finish()) in opts.format to out.
// PDF, SVG and text read the boxes back from the cells first (PDF and SVG
// only with text_layer), so a cell that is no glyph fails them with kStream
// before a byte is written.
bool write_chart(const Printout& printout, const OutputOptions& opts, std::FILE* out, OutputError* error);

}  // namespace kin::preview
