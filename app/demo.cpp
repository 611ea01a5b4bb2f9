#include "app/demo.h"

namespace app {

int RunDemonstration(pc::Machine& machine) {
  pc::Console& con = machine.Con();
  con.WriteLine();
  con.WriteLine("Quorvelin virtual PC");
  con.Write("Press a key... ");
  const uint8_t key = con.ReadKey();
  if (key == 0) con.ReadKey();
  con.TextMode(3);
  con.TextAttr = 0x1E;
  con.ClrScr();
  con.GotoXY(30, 12);
  con.Write("Esc leaves");
  while (con.ReadKey() != 27) {
  }
  con.TextAttr = 0x07;
  con.ClrScr();
  return 0;
}

}  // namespace app
