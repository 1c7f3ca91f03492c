// Pawvella: a desktop companion pet.
#include "app/run_app.h"

int main(int argc, char** argv) { return pawvella::run_app(argc, argv); }
