// A translation library that gives no panel: its entry answers null, as a broken
// or foreign "libtrans.so.1" may.
class QWidget;

extern "C" __attribute__((visibility("default"))) QWidget* GetTranslator() {
    return nullptr;
}
