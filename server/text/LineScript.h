#pragma once

struct Pix;

// Which of the OCR models a text line needs, told from its black-and-white pixels before it is read.
enum class LineScript
{
    Arabic,
    Latin,
    Unknown, // too little on the line to tell
};

// The script of the text line at (left, top, width, height) of `page`: one bit a pixel with the ink
// set, or grey (one byte a pixel), which is thresholded here. Best told at 300 dpi: a line whose
// ink is under 22 pixels tall is Unknown.
// Arabic letters join into a few wide shapes per word and carry their dots, hamzas and marks as
// separate small shapes above and below them, about one or more for every joined shape; Latin
// letters stand apart, each its own shape, and only i, j and punctuation add small ones (about one
// for four letters at worst). The line is Arabic when it has at least one small shape for every
// two large ones.
LineScript GuessLineScript(Pix* page, int left, int top, int width, int height);
