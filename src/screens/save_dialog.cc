// placeholder until the save dialog lands
