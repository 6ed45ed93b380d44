/* A small library with one export. */
__declspec(dllexport) int quillAnswer(void) { return 42; }
