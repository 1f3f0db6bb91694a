#pragma once
// Word completion's part of building a query window.
class TViewForm;

// Gives ListBox1 its fixed look (flat, 249 x 145, light green, 13-pixel rows)
// and routes text committed by an input method into the editor through
// SqlEditKeyPress, one character at a time, as typed characters go.
// Called once by the window's constructor, after ListBox1 and SqlEdit exist.
void setUpCompletion(TViewForm& form);
