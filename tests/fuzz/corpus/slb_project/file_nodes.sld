<GameFile>
  <PropertyGroup Name="file_nodes" Type="Node" ID="file-nodes-test" Version="3.10.0.0"/>
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="Node" ctype="GameNodeObjectData">
        <Size X="480.0000" Y="320.0000"/>
        <Children>
          <AbstractNodeData Name="dot" FlipX="True" ctype="SpriteObjectData">
            <Size X="20.0000" Y="20.0000"/>
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
            <Position X="100.0000" Y="100.0000"/>
            <CColor A="255" R="255" G="255" B="255"/>
            <FileData Type="Normal" Path="dot.png" Plist=""/>
          </AbstractNodeData>
          <AbstractNodeData Name="gone" ctype="SpriteObjectData">
            <Position X="300.0000" Y="200.0000"/>
            <FileData Type="Normal" Path="gone.png" Plist=""/>
          </AbstractNodeData>
          <AbstractNodeData Name="fire" ctype="ParticleObjectData">
            <Position X="200.0000" Y="60.0000"/>
            <FileData Type="Normal" Path="fire.plist" Plist=""/>
          </AbstractNodeData>
          <AbstractNodeData Name="level" ctype="GameMapObjectData">
            <Position X="300.0000" Y="40.0000"/>
            <FileData Type="Normal" Path="level.tmx" Plist=""/>
          </AbstractNodeData>
          <AbstractNodeData Name="blank" ctype="GameMapObjectData">
            <Scale ScaleX="3.0000" ScaleY="3.0000"/>
            <FileData Type="Normal" Path="blank.tmx" Plist=""/>
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
