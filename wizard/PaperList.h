#pragma once

#include "wizard/WizardSettings.h"

// The papers the page step offers, each with its paper code: those of the
// current printer that have one (at most 256: a CUPS queue's own, the PDF
// printer's "A3" to "Legal") followed by "[Custom]" (256); without a printer
// the fixed list "A3", "A4", "A4SMALL", "A5", "B4", "B5", "16K", "32K",
// which carry their Windows paper codes too, so that generation can set the
// page.
QList<TPaperEntry> PaperEntries();
QList<TPaperEntry> FallbackPaperEntries();
