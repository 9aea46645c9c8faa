// objedit: paints the pictures of the wall, floor and player objects and
// keeps them in the file "objects" in the working directory.
#include "screens/main_menu.h"

int main() {
  StartUp();
  RunMainMenu();
}
