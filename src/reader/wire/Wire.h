#pragma once
// Placeholder; the reader's wire format lives here.
