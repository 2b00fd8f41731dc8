#include "app/App.h"

int main(int argc, char** argv) { return jw::runApp(argc, argv); }
