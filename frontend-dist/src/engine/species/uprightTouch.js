// Touch rules the upright species share: while docked only the head and the visible grip paws count, for
// solids, the head test and the hit rectangles.

function uprightDocked(r) {
  return !!(r.edgeDockCtrl && r.edgeDockCtrl.blend > 0.15);
}

// The head mesh and the grip paws shown now, into a list kept on the renderer (`key` names it).
function uprightGripTargets(r, key = '_gripTargets') {
  const out = r[key] || (r[key] = []);
  out.length = 0;
  out.push(r.headMesh);
  for (const side of ['L', 'R']) if (r.dockPaws[side].group.visible) out.push(r.dockPaws[side].group);
  return out;
}

// The objects of the hit rectangles: while docked the head and grip paws only (answers true), else the list
// is emptied for the species to fill (answers false).
function startUprightRectObjects(r) {
  const out = r._rectObjects || (r._rectObjects = []);
  out.length = 0;
  if (!uprightDocked(r)) return false;
  for (const o of uprightGripTargets(r, '_rectGrip')) out.push(o);
  return true;
}

export { uprightDocked, uprightGripTargets, startUprightRectObjects };
